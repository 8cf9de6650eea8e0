// What the demo leaves in the logbook while it saves: a mark naming its boats, so a first run after an interrupted
// demo takes that demo's sessions out again. The demo's boat ids are fresh, so no other session carries them.
import { inArray } from 'drizzle-orm';
import { getDatabase } from '@/database/database';
import type { QueryBuilder } from '@/database/proxy';
import { hostFailure } from '@/database/proxy';
import { DBSessions, demoRun } from '@/database/schema';

/**
 * Local-storage key of the mark's copy: {"boatIds": [...]} from the first save of a demo until its last. The mark
 * itself is the table demo_run of main.db, committed before the first session: local storage reaches the disk
 * later than the logbook's commits, so after a hard kill the copy can be missing while sessions are saved.
 */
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

/** Host failures come back with the host's own text. */
async function run<T>(statement: PromiseLike<T>): Promise<T> {
  try {
    return await statement;
  } catch (failure) {
    throw hostFailure(failure);
  }
}

/** Commits the mark in main.db, then its copy in local storage. Rejects with the host's text when refused. */
export async function markDemoSaving(boatIds: readonly string[]): Promise<void> {
  const queryBuilder = await openLogbook();
  await run(
    queryBuilder
      .insert(demoRun)
      .values(boatIds.map((boatId) => ({ boatId })))
      .onConflictDoNothing(),
  );
  localStorage.setItem(demoRunKey, JSON.stringify({ boatIds }));
}

/** Forgets the mark, in main.db and in local storage. */
export async function clearDemoMark(): Promise<void> {
  const queryBuilder = await openLogbook();
  await run(queryBuilder.delete(demoRun));
  localStorage.removeItem(demoRunKey);
}

/** The boats that the local-storage copy of the mark names; none when there is no readable copy. */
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
 * and forgets the mark, read from main.db and from its local copy. Rejects with LogbookUnavailable when the logbook
 * cannot be opened, or with the host's text when it refuses a statement; the mark then stays for the next try.
 */
export async function discardInterruptedDemo(): Promise<void> {
  const queryBuilder = await openLogbook();
  const marked = await run(queryBuilder.select({ boatId: demoRun.boatId }).from(demoRun));
  const boatIds = [...new Set([...marked.map((row) => row.boatId), ...interruptedDemoBoats()])];
  if (boatIds.length > 0) await run(discardSessionsOfBoats(queryBuilder, boatIds));
  if (marked.length > 0) await run(queryBuilder.delete(demoRun));
  localStorage.removeItem(demoRunKey);
}
