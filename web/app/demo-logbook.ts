// What the demo leaves in the logbook while it saves: a mark naming its boats, so a first run after an interrupted
// demo takes that demo's sessions out again. The demo's boat ids are fresh, so no other session carries them.
import { inArray } from 'drizzle-orm';
import { getDatabase } from '@/database/database';
import type { QueryBuilder } from '@/database/proxy';
import { hostFailure } from '@/database/proxy';
import { DBSessions } from '@/database/schema';

/** Local-storage key of the mark: {"boatIds": [...]} from the first save of a demo until its last. */
export const demoRunKey = 'demo-run';

/** The logbook could not be opened; the database layer has already told the user. */
export class LogbookUnavailable extends Error {
  constructor(readonly failure: unknown) {
    super('the logbook could not be opened');
    this.name = 'LogbookUnavailable';
  }
}

/** Opens the logbook; rejects with LogbookUnavailable, after the database layer's own toast, when it cannot. */
export async function openLogbook(): Promise<QueryBuilder> {
  try {
    return (await getDatabase()).queryBuilder;
  } catch (failure) {
    throw new LogbookUnavailable(failure);
  }
}

export function markDemoSaving(boatIds: readonly string[]): void {
  localStorage.setItem(demoRunKey, JSON.stringify({ boatIds }));
}

export function clearDemoMark(): void {
  localStorage.removeItem(demoRunKey);
}

/** The boats of a demo that began saving and never finished; none when there is no readable mark. */
export function interruptedDemoBoats(): string[] {
  try {
    const mark: unknown = JSON.parse(localStorage.getItem(demoRunKey) ?? 'null');
    const ids = (mark as { boatIds?: unknown } | null)?.boatIds;
    return Array.isArray(ids) ? ids.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

function discardSessionsOfBoats(queryBuilder: QueryBuilder, boatIds: readonly string[]) {
  return queryBuilder.delete(DBSessions).where(inArray(DBSessions.boatId, [...boatIds]));
}

/**
 * Takes the sessions of an interrupted demo out of the logbook (their crews go with them, by the table's cascade)
 * and forgets the mark. Does nothing without a mark. Rejects with LogbookUnavailable when the logbook cannot be
 * opened, or with the host's text when it refuses the delete; the mark then stays for the next try.
 */
export async function discardInterruptedDemo(): Promise<void> {
  const boatIds = interruptedDemoBoats();
  if (boatIds.length === 0) {
    clearDemoMark();
    return;
  }
  const queryBuilder = await openLogbook();
  try {
    await discardSessionsOfBoats(queryBuilder, boatIds);
  } catch (failure) {
    throw hostFailure(failure);
  }
  clearDemoMark();
}
