// Writes finished sessions and their rowers to the logbook: one insert for the sessions, one for the rowers.
// A refused session insert means nothing of the call was stored; a refused rowers insert keeps the sessions.
import { toLocalDateTimeString, type DateInput } from '@/model/dates';
import { err, ok, type Result } from '@/model/result';
import { toast } from '@/shell/toast';
import { getDatabase, heldDatabase, type DatabaseResult } from './database';
import { Param, Placeholder, eq, getTableName, is, sql } from 'drizzle-orm';
import type { SQLiteTable } from 'drizzle-orm/sqlite-core';
import { hostFailure, queryLine, runWritten, type WrittenStatement } from './proxy';
import type { RawDatabase } from './raw-database';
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
  const pairs: Array<{ sessionId: string; rowerId: string }> = [];
  for (const s of sessions) {
    const from = pairs.length;
    // A crew is a few rowers: a look back over its pairs costs less than a set per session.
    for (const rowerId of s.rowerIds) {
      let named = false;
      for (let at = from; at < pairs.length && !named; at++) named = pairs[at].rowerId === rowerId;
      if (!named) pairs.push({ sessionId: s.id, rowerId });
    }
  }
  return pairs;
}

type Row = Record<string, unknown>;

/**
 * A statement text the builder wrote for one shape, and where each of its values comes from: the row and key of a
 * placeholder (through the column's encoder when the builder gave one), or a value of the text itself.
 */
interface PreparedInsert {
  sql: string;
  slots: Array<{ at: number; key: string; encoder?: Param['encoder'] } | { value: unknown }>;
}

const preparedInserts = new WeakMap<RawDatabase, Map<string, PreparedInsert>>();
// Crews vary in size, so a year of chunks makes a few dozen shapes; past this many the map starts again.
const maxPreparedShapes = 128;

/** A row's keys that have a value, joined by commas. */
function keysText(row: Row): string {
  let text = '';
  for (const key of Object.keys(row)) if (row[key] !== undefined) text = text === '' ? key : `${text},${key}`;
  return text;
}

/** The table and each row's keys, a run of rows with the same keys written once with its length. */
function shapeOf(table: SQLiteTable, rows: readonly Row[]): string {
  let shape = getTableName(table);
  let run = '';
  let length = 0;
  for (const row of rows) {
    const joined = keysText(row);
    if (length > 0 && joined === run) {
      length++;
      continue;
    }
    if (length > 0) shape += `|${run}*${length}`;
    run = joined;
    length = 1;
  }
  return `${shape}|${run}*${length}`;
}

/** The builder's statement for rows of these keys, with its placeholders read back into slots. */
function prepareInsert(database: DatabaseResult, table: SQLiteTable, rows: readonly Row[]): PreparedInsert {
  const placeholders = rows.map((row, at) =>
    Object.fromEntries(
      Object.keys(row)
        .filter((key) => row[key] !== undefined)
        .map((key) => [key, sql.placeholder(`${at}.${key}`)]),
    ),
  );
  const query = database.queryBuilder.insert(table).values(placeholders).prepare().getQuery();
  const slotOf = (name: string) => {
    const dot = name.indexOf('.');
    return { at: Number(name.slice(0, dot)), key: name.slice(dot + 1) };
  };
  const slots = query.params.map((param: unknown) => {
    if (is(param, Placeholder)) return slotOf(param.name);
    if (is(param, Param) && is(param.value, Placeholder))
      return { ...slotOf(param.value.name), encoder: param.encoder };
    return { value: param };
  });
  return { sql: query.sql, slots };
}

/**
 * The one insert of the rows, as `insert(table).values(rows)` writes it: the builder writes the text of each shape
 * (the number of rows and the keys each gives) once per logbook handle, and the values are placed in it as the
 * builder places them. Sends nothing. The rows hold plain values only, at least one.
 */
function writeInsert(database: DatabaseResult, table: SQLiteTable, rows: readonly Row[]): WrittenStatement {
  const shape = shapeOf(table, rows);
  let shapes = preparedInserts.get(database.db);
  if (!shapes) preparedInserts.set(database.db, (shapes = new Map<string, PreparedInsert>()));
  let prepared = shapes.get(shape);
  if (!prepared) {
    prepared = prepareInsert(database, table, rows);
    if (shapes.size >= maxPreparedShapes) shapes.clear();
    shapes.set(shape, prepared);
  }
  const params = prepared.slots.map((slot) => {
    if ('value' in slot) return slot.value;
    const value = rows[slot.at][slot.key];
    return slot.encoder ? slot.encoder.mapToDriverValue(value) : value;
  });
  return { sql: prepared.sql, params, line: queryLine(prepared.sql, params) };
}

/** How a write went when its sessions were stored: whether their crews were too. */
export interface SessionsWritten {
  crewsSaved: boolean;
}

/** The two inserts of a list, written for one logbook handle; none for an empty list, no crews' without pairs. */
interface WrittenInserts {
  db: RawDatabase;
  sessions?: WrittenStatement;
  crews?: WrittenStatement;
}

/** Sessions made ready for the logbook: their rows, with the dates in local time, and their crews' rows. */
export interface SessionsToWrite {
  rows: SessionRow[];
  pairs: ReturnType<typeof toRowerPairs>;
  /** Their inserts, when the list was made ready on an open logbook. */
  inserts?: WrittenInserts;
}

/** Pure work, no statement: a caller writing many lists can make the next one ready while the host stores one. */
export function prepareSessions(sessions: readonly SessionToSave[]): SessionsToWrite {
  return { rows: sessions.map(toSessionRow), pairs: toRowerPairs(sessions) };
}

function writeInserts(database: DatabaseResult, { rows, pairs }: SessionsToWrite): WrittenInserts {
  return {
    db: database.db,
    sessions: rows.length > 0 ? writeInsert(database, DBSessions, rows) : undefined,
    crews: pairs.length > 0 ? writeInsert(database, DBSessionOnRowers, pairs) : undefined,
  };
}

async function writePrepared(database: DatabaseResult, ready: SessionsToWrite): Promise<Result<SessionsWritten>> {
  const inserts = ready.inserts?.db === database.db ? ready.inserts : writeInserts(database, ready);
  try {
    // An empty list goes to the builder, which refuses it.
    if (inserts.sessions) await runWritten(database.db, inserts.sessions);
    else await database.queryBuilder.insert(DBSessions).values([]);
  } catch (failure) {
    console.error('❌ Failed to save session(s)');
    console.error(hostFailure(failure));
    return err({ code: 'FAILED_TO_SAVE_SESSION' });
  }

  let crewsSaved = true;
  if (inserts.crews) {
    try {
      await runWritten(database.db, inserts.crews);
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
  /** The logbook of the last write: the lists made ready after it get their inserts written as well. */
  private opened: DatabaseResult | undefined;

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

  /** Pure work as prepareSessions; once a list was written, the inserts' texts and lines are written too. */
  prepareSessions(sessions: readonly SessionToSave[]): SessionsToWrite {
    const ready = prepareSessions(sessions);
    if (this.opened) ready.inserts = writeInserts(this.opened, ready);
    return ready;
  }

  /**
   * writeSessions for a list made ready by prepareSessions. On the logbook of the last write, its sessions' insert is
   * on its way to the host when this returns, so the caller can make the next list ready meanwhile.
   */
  writePreparedSessions(prepared: SessionsToWrite): Promise<Result<SessionsWritten>> {
    if (this.opened && this.opened.db === heldDatabase()) return writePrepared(this.opened, prepared);
    return getDatabase().then((database) => {
      if (this.opened?.db !== database.db) this.opened = database;
      return writePrepared(database, prepared);
    });
  }

  /** Whether the logbook holds a session with this id; a failed select rejects with the host's text. */
  async hasSession(id: string): Promise<boolean> {
    const rows = await runStatement('rejects', (qb) =>
      qb.select({ id: DBSessions.id }).from(DBSessions).where(eq(DBSessions.id, id)),
    );
    return rows.length > 0;
  }
}
