// Writes finished sessions and their rowers to the logbook: one insert for the sessions, one for the rowers.
// A refused session insert means nothing of the call was stored; a refused rowers insert keeps the sessions.
import { toLocalDateTimeString, type DateInput } from '@/model/dates';
import { err, ok, type Result } from '@/model/result';
import { toast } from '@/shell/toast';
import { getDatabase, type DatabaseResult } from './database';
import { eq, getTableName, sql } from 'drizzle-orm';
import type { SQLiteTable } from 'drizzle-orm/sqlite-core';
import { hostFailure } from './proxy';
import { runStatement } from './statement';
import { DBSessionOnRowers, DBSessions } from './schema';

export interface SessionToSave {
  id: string;
  boatId: string;
  /** null: an unknown start, written as the column's default. */
  startDateTime: DateInput | null;
  estimatedEndDateTime?: DateInput | null;
  routeId?: string | null;
  endDateTime: DateInput;
  comment?: string | null;
  incidentId?: string | null;
  rowerIds: string[];
}

export const rowersNotSavedText =
  "Aucun rameur n'a été enregistré pour cette session. Si c'est une erreur, veuillez contacter le support.";

type SessionRow = typeof DBSessions.$inferInsert;

/** Keys without a value are left out, so the builder writes the column's default or null. */
export function toSessionRow(s: SessionToSave): SessionRow {
  const row: SessionRow = { id: s.id, boatId: s.boatId };
  if (s.startDateTime !== null) row.startDateTime = toLocalDateTimeString(s.startDateTime);
  row.endDateTime = toLocalDateTimeString(s.endDateTime);
  const hasEstimatedEnd =
    s.estimatedEndDateTime !== undefined && s.estimatedEndDateTime !== null && s.estimatedEndDateTime !== '';
  if (hasEstimatedEnd) row.estimatedEndDateTime = toLocalDateTimeString(s.estimatedEndDateTime as DateInput);
  if (s.routeId !== undefined && s.routeId !== null) row.routeId = s.routeId;
  if (s.incidentId !== undefined && s.incidentId !== null) row.incidentId = s.incidentId;
  if (s.comment !== undefined && s.comment !== null) row.comment = s.comment;
  // Column order of the statement is the table's, whatever the order of the keys here.
  return row;
}

/** One pair per rower of each session, in order; a rower named twice in one session counts once. */
export function toRowerPairs(sessions: readonly SessionToSave[]) {
  return sessions.flatMap((s) => [...new Set(s.rowerIds)].map((rowerId) => ({ sessionId: s.id, rowerId })));
}

type Row = Record<string, unknown>;
type PreparedInsert = { run(values: Row): Promise<unknown> };

const preparedInserts = new WeakMap<DatabaseResult['db'], Map<string, PreparedInsert>>();
// Crews vary in size, so a year of chunks makes a few dozen shapes; past this many the map starts again.
const maxPreparedShapes = 128;

/**
 * Inserts the rows with one statement, as `insert(table).values(rows)` would: the builder writes the text of each
 * shape (the number of rows and the keys each gives) once per logbook handle, and the values are placed in it.
 * The rows hold plain values only; an empty list goes to the builder, which refuses it.
 */
async function insertRows(database: DatabaseResult, table: SQLiteTable, rows: readonly Row[]): Promise<void> {
  if (rows.length === 0) {
    await database.queryBuilder.insert(table).values([]);
    return;
  }
  const keys = rows.map((row) => Object.keys(row).filter((key) => row[key] !== undefined));
  const shape = `${getTableName(table)}|${keys.map((given) => given.join(',')).join('|')}`;
  let shapes = preparedInserts.get(database.db);
  if (!shapes) preparedInserts.set(database.db, (shapes = new Map<string, PreparedInsert>()));
  let prepared = shapes.get(shape);
  if (!prepared) {
    const placeholders = keys.map((given, at) =>
      Object.fromEntries(given.map((key) => [key, sql.placeholder(`${at}.${key}`)])),
    );
    prepared = database.queryBuilder.insert(table).values(placeholders).prepare();
    if (shapes.size >= maxPreparedShapes) shapes.clear();
    shapes.set(shape, prepared);
  }
  const values: Row = {};
  keys.forEach((given, at) => {
    for (const key of given) values[`${at}.${key}`] = rows[at][key];
  });
  await prepared.run(values);
}

/** How a write went when its sessions were stored: whether their crews were too. */
export interface SessionsWritten {
  crewsSaved: boolean;
}

/** Sessions made ready for the logbook: their rows, with the dates in local time, and their crews' rows. */
export interface SessionsToWrite {
  rows: SessionRow[];
  pairs: ReturnType<typeof toRowerPairs>;
}

/** Pure work, no statement: a caller writing many lists can make the next one ready while the host stores one. */
export function prepareSessions(sessions: readonly SessionToSave[]): SessionsToWrite {
  return { rows: sessions.map(toSessionRow), pairs: toRowerPairs(sessions) };
}

async function writePrepared(
  database: DatabaseResult,
  { rows, pairs }: SessionsToWrite,
): Promise<Result<SessionsWritten>> {
  try {
    await insertRows(database, DBSessions, rows);
  } catch (failure) {
    console.error('❌ Failed to save session(s)');
    console.error(hostFailure(failure));
    return err({ code: 'FAILED_TO_SAVE_SESSION' });
  }

  let crewsSaved = true;
  if (pairs.length > 0) {
    try {
      await insertRows(database, DBSessionOnRowers, pairs);
    } catch (failure) {
      console.error('❌ Failed to save rowers on session');
      console.error(hostFailure(failure));
      crewsSaved = false;
    }
  } else {
    console.warn('⚠️ No rowers to save on session');
  }
  console.log('✅ Session(s) saved');
  return ok({ crewsSaved });
}

export class SessionDatabaseRepository {
  /** Success without value; a refused crews insert keeps the sessions and warns the user. */
  async saveSessions(sessions: SessionToSave[]): Promise<Result<null>> {
    const [error, written] = await this.writeSessions(sessions);
    if (error) return [error, null];
    if (!written.crewsSaved) toast.warning(rowersNotSavedText);
    return ok(null);
  }

  /**
   * Writes as saveSessions does, but answers whether the crews were stored instead of warning, so a caller
   * saving many lists can tell the user once. Rejects when the logbook cannot be opened.
   */
  async writeSessions(sessions: SessionToSave[]): Promise<Result<SessionsWritten>> {
    const database = await getDatabase();
    return writePrepared(database, prepareSessions(sessions));
  }

  prepareSessions(sessions: readonly SessionToSave[]): SessionsToWrite {
    return prepareSessions(sessions);
  }

  /** writeSessions for a list made ready by prepareSessions. */
  async writePreparedSessions(prepared: SessionsToWrite): Promise<Result<SessionsWritten>> {
    return writePrepared(await getDatabase(), prepared);
  }

  /** Whether the logbook holds a session with this id; a failed select rejects with the host's text. */
  async hasSession(id: string): Promise<boolean> {
    const rows = await runStatement('rejects', (qb) =>
      qb.select({ id: DBSessions.id }).from(DBSessions).where(eq(DBSessions.id, id)),
    );
    return rows.length > 0;
  }
}
