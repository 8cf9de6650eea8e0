import { afterEach, describe, expect, it, vi } from 'vitest';
import { Faker, base, en } from '@faker-js/faker';
import {
  DEMO_CHUNK_SIZE,
  demoBoatMakers,
  generateDemoBoats,
  generateDemoHistory,
  generateDemoRoutes,
  generateDemoRowers,
  generateDemoSession,
  randomInt,
  randomSessionEnd,
  saveDemoHistory,
  splitIntoChunks,
  type RandomSource,
} from './demo-data';
import { ok, err } from '@/model/result';
import { makeRouteId, makeRowerId } from '@/model/ids';
import { toLocalDateString } from '@/model/dates';
import { BoatType, type Rower } from '@/model/types';
import type { SessionToSave, SessionsToWrite } from '@/database/session-database-repository';

/** A small seeded generator, so every run draws the same numbers. */
function seeded(seed: number): RandomSource {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const zone = process.env.TZ;
afterEach(() => {
  process.env.TZ = zone;
});

const demoClub = (random: RandomSource) => ({
  boats: generateDemoBoats(random),
  rowers: generateDemoRowers(100, random),
  routes: generateDemoRoutes(3, random),
});

const afterTheYear = new Date('2025-06-01T12:00:00.000Z');
const MINUTE = 60_000;

function byLocalDay(history: SessionToSave[]) {
  const days = new Map<string, SessionToSave[]>();
  for (const s of history) {
    const day = toLocalDateString(String(s.startDateTime));
    days.set(day, [...(days.get(day) ?? []), s]);
  }
  return days;
}

describe('demo club', () => {
  it('numbers 38 boats of four types, each with a maker of the list', () => {
    const boats = generateDemoBoats(seeded(1));
    expect(boats).toHaveLength(38);
    const numbers = boats.map((b) => Number(b.name.split(' ')[0]));
    expect(numbers).toEqual([
      ...Array.from({ length: 20 }, (_, i) => 100 + i),
      ...Array.from({ length: 10 }, (_, i) => 200 + i),
      ...Array.from({ length: 5 }, (_, i) => 400 + i),
      800,
      801,
      802,
    ]);
    expect(boats.map((b) => b.type)).toEqual([
      ...Array(20).fill(BoatType.ONE_ROWER_COXLESS),
      ...Array(10).fill(BoatType.TWO_ROWERS_COXLESS),
      ...Array(5).fill(BoatType.FOUR_ROWERS_COXLESS),
      ...Array(3).fill(BoatType.EIGHT_ROWERS_COXED),
    ]);
    for (const b of boats) {
      expect(demoBoatMakers).toContain(b.name.split(' ')[1]);
      expect(b.id).toMatch(/^boat-/);
      expect(b.isInMaintenance).toBeUndefined();
    }
  });

  it('draws makers at both ends of the list', () => {
    expect(generateDemoBoats(() => 0)[0].name).toBe('100 Hudson');
    expect(generateDemoBoats(() => 0.9999)[37].name).toBe('802 WinTech');
  });

  it('makes as many named rowers and routes as asked, with prefixed ids', () => {
    const rowers = generateDemoRowers(100, seeded(2));
    const routes = generateDemoRoutes(3, seeded(3));
    expect(rowers).toHaveLength(100);
    expect(routes).toHaveLength(3);
    for (const r of [...rowers, ...routes]) expect(r.name.trim()).not.toBe('');
    expect(rowers.every((r) => r.id.startsWith('rower-') && !('category' in r) && !('type' in r))).toBe(true);
    expect(routes.every((r) => r.id.startsWith('route-'))).toBe(true);
    expect(makeRowerId()).toHaveLength(42);
    expect(makeRouteId()).toHaveLength(42);
  });

  it("draws the names and streets that the generator's whole English locale draws, from the same numbers", () => {
    const whole = (seed: number) =>
      new Faker({ locale: [en, base], randomizer: { next: seeded(seed), seed: () => {} } });
    const people = whole(4);
    const streets = whole(5);
    const rowers = generateDemoRowers(500, seeded(4));
    const routes = generateDemoRoutes(500, seeded(5));
    expect(rowers.map((r) => r.name)).toEqual(rowers.map(() => people.person.fullName()));
    expect(routes.map((r) => r.name)).toEqual(routes.map(() => streets.location.street()));
    // Every form comes up: a title, a suffix, a double last name, a ready-made street name.
    expect(rowers.some((r) => /^(Mr\.|Mrs\.|Ms\.|Miss|Dr\.) /.test(r.name))).toBe(true);
    expect(rowers.some((r) => / (Jr\.|Sr\.|I|II|III|IV|V|MD|DDS|PhD|DVM)$/.test(r.name))).toBe(true);
    expect(rowers.some((r) => /\w-\w/.test(r.name))).toBe(true);
    expect(routes.some((r) => (en.location?.street_name as string[]).includes(r.name))).toBe(true);
  });
});

describe('random helpers', () => {
  it.each([
    [0, 0, 5, 0],
    [0.9999, 0, 5, 5],
    [0.5, 8, 11, 10],
  ])('randomInt with u=%s in [%i, %i] is %i', (u, lower, upper, value) =>
    expect(randomInt(lower, upper, () => u)).toBe(value),
  );

  it('ends a session 50 to just under 150 minutes after its start', () => {
    const start = new Date('2024-05-01T10:00:00.000Z');
    expect(randomSessionEnd(start, () => 0).getTime() - start.getTime()).toBe(50 * MINUTE);
    const latest = randomSessionEnd(start, () => 0.999999999).getTime() - start.getTime();
    expect(latest).toBeLessThan(150 * MINUTE);
    expect(latest).toBeGreaterThan(149.99 * MINUTE);
  });

  it('splits into chunks of the size, the last one shorter', () => {
    expect(splitIntoChunks([1, 2, 3, 4, 5], 2)).toEqual([[1, 2], [3, 4], [5]]);
    expect(splitIntoChunks([], 12)).toEqual([]);
  });
});

describe.each([
  ['Europe/Paris', '2024-01-01', '2024-12-30'],
  ['America/New_York', '2023-12-31', '2024-12-29'],
])('a full year in %s', (timeZone, firstDay, lastDay) => {
  it('covers 365 local days from midnight UTC of 1 January with 6,823 sessions in 569 chunks', () => {
    process.env.TZ = timeZone;
    const random = seeded(7);
    const history = generateDemoHistory(demoClub(random), afterTheYear, random);
    expect(history).toHaveLength(6823);
    const chunks = splitIntoChunks(history, DEMO_CHUNK_SIZE);
    expect(chunks).toHaveLength(569);
    expect(chunks.at(-1)).toHaveLength(7);
    const days = [...byLocalDay(history).keys()];
    expect(days).toHaveLength(365);
    expect(days[0]).toBe(firstDay);
    expect(days.at(-1)).toBe(lastDay);
  });

  it('fills each weekday with its slots, hours and counts', () => {
    process.env.TZ = timeZone;
    const random = seeded(8);
    const history = generateDemoHistory(demoClub(random), afterTheYear, random);
    for (const sessions of byLocalDay(history).values()) {
      const starts = sessions.map((s) => new Date(String(s.startDateTime)));
      const weekday = starts[0].getDay();
      const hours = starts.map((d) => d.getHours());
      for (const d of starts) expect([d.getMinutes(), d.getSeconds(), d.getMilliseconds()]).toEqual([0, 0, 0]);
      if (weekday === 3 || weekday === 6) {
        expect(sessions).toHaveLength(38);
        expect(hours.slice(0, 19).every((h) => h >= 8 && h <= 11)).toBe(true);
        expect(hours.slice(19).every((h) => h >= 12 && h <= 17)).toBe(true);
      } else if (weekday === 0) {
        expect(sessions).toHaveLength(11);
        expect(hours.every((h) => h >= 8 && h <= 21)).toBe(true);
      } else {
        expect(sessions).toHaveLength(11);
        expect(hours.every((h) => h >= 16 && h <= 21)).toBe(true);
      }
    }
  });
});

describe('the sessions of a year', () => {
  const random = seeded(9);
  const club = demoClub(random);
  const storeOrder = club.rowers.map((r) => r.id);
  const shared: Rower[] = [...club.rowers];
  const history = generateDemoHistory({ ...club, rowers: shared }, afterTheYear, random);
  const seatsOf = new Map(
    club.boats.map((b) => [
      b.id,
      { ONE_ROWER_COXLESS: 1, TWO_ROWERS_COXLESS: 2, FOUR_ROWERS_COXLESS: 4, EIGHT_ROWERS_COXED: 9 }[b.type as string],
    ]),
  );

  it('gives every boat its full crew, nobody twice in one crew', () => {
    for (const s of history) {
      expect(s.rowerIds).toHaveLength(seatsOf.get(s.boatId)!);
      expect(new Set(s.rowerIds).size).toBe(s.rowerIds.length);
    }
    expect(club.rowers.map((r) => r.id)).toEqual(storeOrder);
  });

  it('ends and estimates the end 50 to 150 minutes after the start, drawn apart', () => {
    let endBeforeEstimate = 0;
    for (const s of history) {
      const start = Date.parse(String(s.startDateTime));
      for (const end of [s.endDateTime, s.estimatedEndDateTime]) {
        const minutes = (Date.parse(String(end)) - start) / MINUTE;
        expect(minutes).toBeGreaterThanOrEqual(50);
        expect(minutes).toBeLessThan(150);
      }
      if (String(s.endDateTime) < String(s.estimatedEndDateTime)) endBeforeEstimate++;
    }
    expect(endBeforeEstimate / history.length).toBeGreaterThan(0.4);
    expect(endBeforeEstimate / history.length).toBeLessThan(0.6);
  });

  it('writes the times as UTC texts with milliseconds', () => {
    for (const s of history.slice(0, 50))
      for (const t of [s.startDateTime, s.endDateTime, s.estimatedEndDateTime])
        expect(String(t)).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it('carries an incident id about one time in ten and the comment about four in ten', () => {
    const incidents = history.filter((s) => s.incidentId !== '');
    const comments = history.filter((s) => s.comment === 'Commentaire aléatoire');
    expect(incidents.length / history.length).toBeGreaterThan(0.08);
    expect(incidents.length / history.length).toBeLessThan(0.12);
    expect(incidents.every((s) => /^incident-/.test(String(s.incidentId)))).toBe(true);
    expect(comments.length / history.length).toBeGreaterThan(0.37);
    expect(comments.length / history.length).toBeLessThan(0.43);
    expect(history.every((s) => s.comment === '' || s.comment === 'Commentaire aléatoire')).toBe(true);
  });

  it('spreads sessions over every boat and route of the club', () => {
    expect(new Set(history.map((s) => s.boatId)).size).toBe(38);
    expect(new Set(history.map((s) => s.routeId))).toEqual(new Set(club.routes.map((r) => r.id)));
  });
});

describe('the history window and odd clubs', () => {
  it('stops at the current day during 2024', () => {
    const random = seeded(10);
    const history = generateDemoHistory(demoClub(random), new Date(2024, 2, 5, 12), random);
    const days = [...byLocalDay(history).keys()];
    expect(days.at(-1)).toBe('2024-03-05');
    expect(days).toHaveLength(65);
  });

  it('puts starts on the half hour with a half-hour offset', () => {
    process.env.TZ = 'Asia/Kolkata';
    const random = seeded(11);
    const history = generateDemoHistory(demoClub(random), new Date('2024-02-01T00:00:00.000Z'), random);
    expect(history.length).toBeGreaterThan(0);
    for (const s of history) expect(new Date(String(s.startDateTime)).getMinutes()).toBe(30);
  });

  it('gives a club without routes sessions without a route, and a seatless boat one rower', () => {
    const random = seeded(12);
    const rowers = generateDemoRowers(3, random);
    const session = generateDemoSession(new Date(2024, 0, 1), 'evening', [], [{ id: 'b', name: 'B' }], rowers, random);
    expect('routeId' in session).toBe(false);
    expect(session.rowerIds).toHaveLength(1);
    expect(generateDemoHistory({ routes: [], boats: [], rowers }, afterTheYear, random)).toEqual([]);
  });
});

describe('saving the history', () => {
  const history = Array.from({ length: 42 }, (_, i) => ({ id: `s${i}` }) as unknown as SessionToSave);
  const prepared = (chunk: SessionToSave[]) => ({ rows: chunk, pairs: [] }) as unknown as SessionsToWrite;
  const first = (ready: SessionsToWrite) => (ready.rows[0] as { id: string }).id;
  // The host's answer comes in a later task, as the bridge's does.
  const answerLater = () => new Promise((done) => setTimeout(done, 0));

  it('saves chunk after chunk, makes each ready while the one before is stored, and counts refused chunks', async () => {
    const steps: string[] = [];
    let running = 0;
    const outcome = await saveDemoHistory(history, {
      prepareSessions(chunk) {
        steps.push(`ready ${chunk[0].id}×${chunk.length}`);
        return prepared(chunk);
      },
      async writePreparedSessions(ready) {
        expect(running).toBe(0);
        running++;
        // On an open logbook the statement leaves before the call returns.
        steps.push(`write ${first(ready)}`);
        await Promise.resolve();
        // The answer comes in a later task; on a loaded machine that can be before or after the next chunk's
        // making, so the fake host answers once that chunk is ready (a few tasks at most).
        const next = `ready s${Number(first(ready).slice(1)) + 12}×`;
        for (let task = 0; task < 50 && first(ready) !== 's36' && !steps.some((s) => s.startsWith(next)); task++)
          await answerLater();
        running--;
        steps.push(`stored ${first(ready)}`);
        if (first(ready) === 's12') return err({ code: 'FAILED_TO_SAVE_SESSION' });
        return ok({ crewsSaved: first(ready) !== 's24' });
      },
    });
    expect(steps).toEqual([
      'ready s0×12',
      'write s0',
      'ready s12×12',
      'stored s0',
      'write s12',
      'ready s24×12',
      'stored s12',
      'write s24',
      'ready s36×6',
      'stored s24',
      'write s36',
      'stored s36',
    ]);
    expect(outcome).toEqual({ sessions: 42, chunks: 4, failedChunks: 1, crewlessChunks: 1 });
  });

  it('stops at the first rejected save, and at a chunk that cannot be made ready once the one before is stored', async () => {
    let writes = 0;
    await expect(
      saveDemoHistory(history, {
        prepareSessions: prepared,
        writePreparedSessions: () => {
          writes++;
          return Promise.reject(new Error('Failed to load database'));
        },
      }),
    ).rejects.toThrow('Failed to load database');
    expect(writes).toBe(1);

    const stored: string[] = [];
    await expect(
      saveDemoHistory(history, {
        prepareSessions(chunk) {
          if (chunk[0].id === 's24') throw new Error('Invalid date');
          return prepared(chunk);
        },
        async writePreparedSessions(ready) {
          await answerLater();
          stored.push(first(ready));
          return ok({ crewsSaved: true });
        },
      }),
    ).rejects.toThrow('Invalid date');
    expect(stored).toEqual(['s0', 's12']);
  });

  it('saves nothing for an empty history', async () => {
    const writer = { prepareSessions: vi.fn(prepared), writePreparedSessions: vi.fn() };
    await expect(saveDemoHistory([], writer)).resolves.toEqual({
      sessions: 0,
      chunks: 0,
      failedChunks: 0,
      crewlessChunks: 0,
    });
    expect(writer.writePreparedSessions).not.toHaveBeenCalled();
  });
});
