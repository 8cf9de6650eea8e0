// The demonstration club: 38 numbered boats, English-named rowers and routes, and a year of finished sessions.
// Every draw goes through one injectable random source, so tests can fix it; the app uses Math.random.
import type { SessionToSave, SessionsToWrite, SessionsWritten } from '@/database/session-database-repository';
import { Faker } from '@faker-js/faker';
import englishNames from 'virtual:english-names';
import { getBoatRowersQuantity } from '@/model/boat-types';
import { makeBoatId, makeIncidentId, makeRouteId, makeRowerId, makeSessionId } from '@/model/ids';
import { parseDateText } from '@/model/dates';
import { BoatType, type Boat, type Route, type Rower } from '@/model/types';
import type { Result } from '@/model/result';

/** Uniform numbers in [0, 1). */
export type RandomSource = () => number;

export const demoBoatMakers = ['Hudson', 'Filippi', 'Empacher', 'Vespoli', 'Swift', 'WinTech'] as const;

export type DemoSlot = 'morning' | 'afternoon' | 'day' | 'evening';

export const DEMO_CHUNK_SIZE = 12;
const DEMO_DAYS = 365;

export function randomInt(lower: number, upper: number, random: RandomSource = Math.random): number {
  return Math.floor(random() * (upper - lower + 1)) + lower;
}

const demoFleet = [
  { until: 20, type: BoatType.ONE_ROWER_COXLESS, first: 100 },
  { until: 30, type: BoatType.TWO_ROWERS_COXLESS, first: 200 },
  { until: 35, type: BoatType.FOUR_ROWERS_COXLESS, first: 400 },
  { until: 38, type: BoatType.EIGHT_ROWERS_COXED, first: 800 },
] as const;

export function generateDemoBoats(random: RandomSource = Math.random): Boat[] {
  const counters = demoFleet.map((row) => row.first);
  const boats: Boat[] = [];
  for (let i = 0; i < 38; i++) {
    const row = demoFleet.findIndex((r) => i < r.until);
    const number = counters[row]++;
    const maker = demoBoatMakers[randomInt(0, 5, random)];
    boats.push({ id: makeBoatId(), name: `${number} ${maker}`, type: demoFleet[row].type });
  }
  return boats;
}

function fakerOn(random: RandomSource): Faker {
  return new Faker({ locale: [englishNames], randomizer: { next: random, seed: () => {} } });
}

export function generateDemoRowers(count: number, random: RandomSource = Math.random): Rower[] {
  const faker = fakerOn(random);
  return Array.from({ length: count }, () => ({ id: makeRowerId(), name: faker.person.fullName() }));
}

export function generateDemoRoutes(count: number, random: RandomSource = Math.random): Route[] {
  const faker = fakerOn(random);
  return Array.from({ length: count }, () => ({ id: makeRouteId(), name: faker.location.street() }));
}

/** 50 to just under 150 minutes after the start, to the millisecond. */
export function randomSessionEnd(start: Date, random: RandomSource = Math.random): Date {
  const minutes = 50 + 100 * random();
  return new Date(start.getTime() + Math.floor(60_000 * minutes));
}

const slotHours: Record<DemoSlot, { from: number; span: number; share: number }> = {
  morning: { from: 8, span: 4, share: 0.5 },
  afternoon: { from: 12, span: 6, share: 0.5 },
  day: { from: 8, span: 14, share: 0.3 },
  evening: { from: 16, span: 6, share: 0.3 },
};

/** Sessions of one slot: floor(boats × 0.5) in the morning and afternoon, floor(boats × 0.3) otherwise. */
export function generateSlotSessions(
  day: Date,
  slot: DemoSlot,
  routes: readonly Route[],
  boats: readonly Boat[],
  rowers: Rower[],
  random: RandomSource = Math.random,
): SessionToSave[] {
  if (boats.length === 0) return [];
  const count = Math.floor(boats.length * slotHours[slot].share);
  return Array.from({ length: count }, () => generateDemoSession(day, slot, routes, boats, rowers, random));
}

/**
 * One session of the slot. `rowers` is shuffled in place and shared between sessions on purpose:
 * each crew is drawn from the order the previous one left. A boat without seat count takes one rower,
 * and a club without routes gets sessions without a route.
 */
export function generateDemoSession(
  day: Date,
  slot: DemoSlot,
  routes: readonly Route[],
  boats: readonly Boat[],
  rowers: Rower[],
  random: RandomSource = Math.random,
): SessionToSave {
  const hasComment = random() < 0.4;
  const hasIncident = random() < 0.1;
  const { from, span } = slotHours[slot];
  const start = new Date(day.getTime());
  start.setHours(Math.floor(from + span * random()));
  const boat = boats[Math.floor(random() * boats.length)];
  const route = routes.length > 0 ? routes[Math.floor(random() * routes.length)] : undefined;
  const seats = getBoatRowersQuantity(boat.type) ?? 1;
  rowers.sort(() => 0.5 - random());
  const crew = rowers.slice(0, seats);
  const estimatedEnd = randomSessionEnd(start, random);
  const end = randomSessionEnd(start, random);
  return {
    id: makeSessionId(),
    boatId: boat.id,
    startDateTime: start.toISOString(),
    estimatedEndDateTime: estimatedEnd.toISOString(),
    ...(route ? { routeId: route.id } : {}),
    endDateTime: end.toISOString(),
    incidentId: hasIncident ? makeIncidentId() : '',
    comment: hasComment ? 'Commentaire aléatoire' : '',
    rowerIds: crew.map((rower) => rower.id),
  };
}

export function splitIntoChunks<T>(list: readonly T[], size: number): T[][] {
  const chunks: T[][] = [];
  for (let at = 0; at < list.length; at += size) chunks.push(list.slice(at, at + size));
  return chunks;
}

/** Slots of a local weekday: Wednesday and Saturday two, Sunday the whole day, other days the evening. */
function slotsOfWeekday(weekday: number): DemoSlot[] {
  if (weekday === 3 || weekday === 6) return ['morning', 'afternoon'];
  if (weekday === 0) return ['day'];
  return ['evening'];
}

export interface DemoClub {
  routes: readonly Route[];
  boats: readonly Boat[];
  rowers: Rower[];
}

/**
 * The history from midnight UTC of 1 January 2024 (local time of day kept), one local day at a time,
 * for at most 365 days and no day after `now`.
 */
export function generateDemoHistory(
  club: DemoClub,
  now: Date = new Date(),
  random: RandomSource = Math.random,
): SessionToSave[] {
  const first = parseDateText('2024-01-01');
  const history: SessionToSave[] = [];
  for (let x = 0; x < DEMO_DAYS; x++) {
    const day = new Date(first.getTime());
    day.setDate(first.getDate() + x);
    if (day.getTime() > now.getTime()) break;
    for (const slot of slotsOfWeekday(day.getDay()))
      history.push(...generateSlotSessions(day, slot, club.routes, club.boats, club.rowers, random));
  }
  return history;
}

export interface SessionWriter {
  /** Pure work: the chunk's rows, made ready while the logbook stores the chunk before. */
  prepareSessions(sessions: SessionToSave[]): SessionsToWrite;
  writePreparedSessions(prepared: SessionsToWrite): Promise<Result<SessionsWritten>>;
}

export interface DemoSaveOutcome {
  sessions: number;
  chunks: number;
  /** Chunks whose sessions the logbook refused: nothing of them is stored. */
  failedChunks: number;
  /** Chunks whose sessions were stored but whose crews the logbook refused. */
  crewlessChunks: number;
}

/**
 * Saves chunk after chunk; a refused chunk is counted and the next one goes on; a rejection stops. The chunks still go
 * one after the other, but each is made ready while the one before is being stored.
 */
export async function saveDemoHistory(
  history: readonly SessionToSave[],
  repository: SessionWriter,
): Promise<DemoSaveOutcome> {
  const chunks = splitIntoChunks(history, DEMO_CHUNK_SIZE);
  let failedChunks = 0;
  let crewlessChunks = 0;
  let ready = chunks.length > 0 ? repository.prepareSessions(chunks[0]) : undefined;
  for (let at = 0; ready; at++) {
    const writing = repository.writePreparedSessions(ready);
    const upcoming = chunks[at + 1];
    let next: SessionsToWrite | undefined;
    try {
      next = upcoming ? repository.prepareSessions(upcoming) : undefined;
    } catch (failure) {
      // A chunk that cannot be made ready fails the save after the one before, as if it had been its own turn.
      await writing;
      throw failure;
    }
    const [error, written] = await writing;
    if (error) failedChunks++;
    else if (!written.crewsSaved) crewlessChunks++;
    ready = next;
  }
  return { sessions: history.length, chunks: chunks.length, failedChunks, crewlessChunks };
}
