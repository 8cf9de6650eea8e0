// What the demo leaves in the logbook while it saves: a mark naming its boats, so a first run after an interrupted
// demo takes that demo's sessions out again. The demo's boat ids are fresh, so no other session carries them.
import { inArray } from 'drizzle-orm';
import { getDatabase } from '@/database/database';
import type { QueryBuilder } from '@/database/proxy';
import { DBSessions, demoRun } from '@/database/schema';
import { runStatement } from '@/database/statement';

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
export async function openLogbook(): Promise<void> {
  try {
    await getDatabase();
  } catch (failure) {
    throw new LogbookUnavailable(failure);
  }
}

/** Runs one statement on the opened logbook; a refused one, a select too, rejects with the host's own text. */
async function run<T>(build: (qb: QueryBuilder) => PromiseLike<T>): Promise<T> {
  await openLogbook();
  return runStatement('rejects', build);
}

/** Commits the mark in main.db, then its copy in local storage. Rejects with the host's text when refused. */
export async function markDemoSaving(boatIds: readonly string[]): Promise<void> {
  await run((qb) =>
    qb
      .insert(demoRun)
      .values(boatIds.map((boatId) => ({ boatId })))
      .onConflictDoNothing(),
  );
  localStorage.setItem(demoRunKey, JSON.stringify({ boatIds }));
}

/** Forgets the mark, in main.db and in local storage. */
export async function clearDemoMark(): Promise<void> {
  await run((qb) => qb.delete(demoRun));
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
  const marked = await run((qb) => qb.select({ boatId: demoRun.boatId }).from(demoRun));
  const boatIds = [...new Set([...marked.map((row) => row.boatId), ...interruptedDemoBoats()])];
  if (boatIds.length > 0) await run((qb) => discardSessionsOfBoats(qb, boatIds));
  if (marked.length > 0) await run((qb) => qb.delete(demoRun));
  localStorage.removeItem(demoRunKey);
}
