// Test-only stand-in for the desktop host behind the page's bridge: real SQLite (in memory, in this process)
// for the SQL commands and a temporary Downloads folder for the file commands.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import initSqlJs, { type Database, type SqlValue, type Statement } from 'sql.js';
import bridge from '../../../config/bridge.json';
import { installFakeHost, type HostCall } from '@/bridge/testing/fake-host';

type Json = null | boolean | number | string | Json[] | { [k: string]: Json };

export type { HostCall };

export interface SqliteHost {
  dir: string;
  downloads: string;
  calls: HostCall[];
  /** Makes every command whose name or SQL text matches fail with `text` until cleared. */
  failWhen(match: (call: HostCall) => boolean, text: string): void;
  /** Holds back the answers of matching commands until the returned release is called. */
  hold(match: (call: HostCall) => boolean): () => void;
  /** Runs SQL on the logbook file directly, outside the page. */
  sql(text: string): Array<Record<string, Json>>;
  remove(): void;
}

/**
 * A value as the host binds it: text and numbers as they are, null as NULL, anything else as its JSON text.
 * The host binds every number as a REAL; sql.js binds a whole number within 32 bits as an INTEGER, which no
 * statement of the page tells apart (limits, offsets and comparisons read both alike).
 */
function hostValue(value: unknown): SqlValue {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string' || typeof value === 'number') return value;
  return JSON.stringify(value);
}

/** The parameters of one statement as they appear in its text, outside quoted text and comments. */
function parametersOf(sql: string): string[] {
  const found: string[] = [];
  const pattern = /'(?:[^']|'')*'|"(?:[^"]|"")*"|--[^\n]*|\/\*[\s\S]*?\*\/|[?$]\d*/g;
  for (const [token] of sql.matchAll(pattern)) if (token[0] === '?' || token[0] === '$') found.push(token);
  return found;
}

/**
 * Binds `values` to one statement with sql.js's own binding, as the host does: bare ? take the next value (counted
 * over the whole text), ?N and $N the Nth. A statement left with a parameter unbound runs with NULL there.
 */
function bindStatement(statement: Statement, values: readonly unknown[], next: { bare: number }): void {
  const parameters = parametersOf(statement.getSQL());
  if (parameters.length === 0) return;
  if (parameters.some((p) => p[0] === '$')) {
    const named: Record<string, SqlValue> = {};
    for (const p of parameters) named[p] = hostValue(values[Number(p.slice(1)) - 1]);
    statement.bind(named);
    return;
  }
  const slots: SqlValue[] = [];
  for (const p of parameters) {
    if (p === '?') slots.push(hostValue(values[next.bare++]));
    else slots[Number(p.slice(1)) - 1] = hostValue(values[Number(p.slice(1)) - 1]);
  }
  statement.bind(Array.from(slots, (value) => value ?? null));
}

// One WebAssembly build of SQLite for the whole test file: each host opens its own database in memory,
// so a statement costs no process and no file.
const wasm = readFileSync(createRequire(import.meta.url).resolve('sql.js/dist/sql-wasm.wasm'));
const SQL = await initSqlJs({ wasmBinary: wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength) });

/** Runs every statement of the text; the last statement that gives rows gives the answer, keys in column order. */
function runSqlite(db: Database, sql: string, values: readonly unknown[] = []): Array<Record<string, Json>> {
  let answer: Array<Record<string, Json>> = [];
  const next = { bare: 0 };
  try {
    for (const statement of db.iterateStatements(sql)) {
      bindStatement(statement, values, next);
      const columns = statement.getColumnNames();
      const rows: Array<Record<string, Json>> = [];
      while (statement.step()) {
        const row: Record<string, Json> = {};
        statement.get().forEach((value, i) => {
          row[columns[i]] = value instanceof Uint8Array ? [...value] : value;
        });
        rows.push(row);
      }
      if (columns.length > 0 && rows.length > 0) answer = rows;
    }
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
  return answer;
}

export function installSqliteHost(): SqliteHost {
  const dir = mkdtempSync(join(tmpdir(), 'vantrel-logbook-'));
  const db = new SQL.Database();
  db.exec('PRAGMA foreign_keys = ON;');
  const downloads = join(dir, 'Downloads');
  mkdirSync(downloads);
  let failure: { match: (call: HostCall) => boolean; text: string } | null = null;
  const gates: Array<{ match: (call: HostCall) => boolean; open: Promise<void> }> = [];

  const handle = (call: HostCall): unknown => {
    if (failure?.match(call)) throw failure.text;
    const args = call.payload as { db?: string; query?: string; values?: unknown[] };
    switch (call.cmd) {
      case 'plugin:sql|load':
        return args.db;
      case 'plugin:sql|select':
        return runSqlite(db, args.query ?? '', args.values ?? []);
      case 'plugin:sql|execute': {
        runSqlite(db, args.query ?? '', args.values ?? []);
        const [last] = runSqlite(db, 'SELECT changes() AS c, last_insert_rowid() AS id');
        return [last.c, last.id];
      }
      case 'plugin:fs|write_file':
      case 'plugin:fs|write_text_file': {
        const options = JSON.parse(call.headers?.[bridge.optionsHeader] ?? '{}') as {
          baseDir?: number;
          createNew?: boolean;
        };
        if (options.baseDir !== 7) throw `unexpected base folder ${options.baseDir}`;
        const name = decodeURIComponent(call.headers?.[bridge.pathHeader] ?? '');
        if (!name || name.includes('/')) throw 'path not allowed';
        const path = join(downloads, name);
        // createNew refuses a taken name with the host's own text.
        if (options.createNew && existsSync(path))
          throw `failed to open file at path: ${path} with error: File exists (os error 17)`;
        writeFileSync(path, call.payload as Uint8Array);
        return null;
      }
      default:
        throw `Command ${call.cmd} not found`;
    }
  };

  const host = installFakeHost(async (cmd, payload, headers) => {
    const call: HostCall = { cmd, payload, headers };
    await Promise.resolve();
    const gate = gates.find((g) => g.match(call));
    if (gate) {
      gates.splice(gates.indexOf(gate), 1);
      await gate.open;
    }
    return handle(call);
  });

  return {
    dir,
    downloads,
    calls: host.calls,
    failWhen: (match, text) => {
      failure = { match, text };
    },
    hold: (match) => {
      let release = () => {};
      const open = new Promise<void>((done) => (release = done));
      gates.push({ match, open });
      return release;
    },
    sql: (text) => runSqlite(db, text),
    remove: () => {
      failure = null;
      host.remove();
      db.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** SQL text of a call, for matching failures on statements. */
export const sqlOf = (call: HostCall) => String((call.payload as { query?: string } | undefined)?.query ?? '');

/** Inserts finished sessions straight into the logbook file (after the page migrated it). */
export function seedSessions(
  host: SqliteHost,
  sessions: Array<{
    id: string;
    boat: string;
    start: string;
    end?: string | null;
    route?: string | null;
    comment?: string | null;
    incident?: string | null;
    rowers?: string[];
  }>,
) {
  if (sessions.length === 0) return;
  const q = (v: string | null | undefined) => (v === null || v === undefined ? 'NULL' : `'${v.replaceAll("'", "''")}'`);
  const rows = sessions
    .map(
      (s) =>
        `(${q(s.id)}, ${q(s.boat)}, ${q(s.start)}, NULL, ${q(s.route)}, ${q(s.end)}, ${q(s.incident)}, ${q(s.comment)})`,
    )
    .join(',\n');
  const pairs = sessions.flatMap((s) => (s.rowers ?? []).map((r) => `(${q(s.id)}, ${q(r)})`));
  host.sql(
    `INSERT INTO session (id, boat_id, start_date_time, estimated_end_date_time, route_id, end_date_time, incident_id, comment) VALUES ${rows};` +
      (pairs.length ? `\nINSERT INTO session_rowers (session_id, rower_id) VALUES ${pairs.join(',\n')};` : ''),
  );
}
