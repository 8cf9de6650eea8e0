// Test-only stand-in for the desktop host behind the page's bridge: real SQLite (in memory, in this process)
// for the SQL commands and a temporary Downloads folder for the file commands.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import initSqlJs, { type Database, type QueryExecResult } from 'sql.js';
import bridge from '../../../config/bridge.json';
import { installFakeHost as installSharedFakeHost, type HostCall } from '@/bridge/testing/fake-host';

type Json = null | boolean | number | string | Json[] | { [k: string]: Json };

export type { HostCall };

export interface FakeHost {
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

function literal(value: unknown): string {
  if (value === null || value === undefined) return 'NULL';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : 'NULL';
  if (typeof value === 'boolean') return value ? '1' : '0';
  return `'${String(value).replaceAll("'", "''")}'`;
}

/** Puts the values in place of ?, ?N and $N outside quoted text, as the host's binding would. */
export function bindValues(sql: string, values: readonly unknown[]): string {
  let out = '';
  let next = 0;
  for (let i = 0; i < sql.length; i++) {
    const c = sql[i];
    if (c === "'" || c === '"') {
      const end = sql.indexOf(c, i + 1);
      const stop = end === -1 ? sql.length : end + 1;
      out += sql.slice(i, stop);
      i = stop - 1;
    } else if (c === '-' && sql[i + 1] === '-') {
      const end = sql.indexOf('\n', i);
      const stop = end === -1 ? sql.length : end;
      out += sql.slice(i, stop);
      i = stop - 1;
    } else if (c === '?' || c === '$') {
      const m = /^\d+/.exec(sql.slice(i + 1));
      const index = m ? Number(m[0]) - 1 : next;
      next = index + 1;
      out += literal(values[index]);
      i += m ? m[0].length : 0;
    } else out += c;
  }
  return out;
}

// One WebAssembly build of SQLite for the whole test file: each host opens its own database in memory,
// so a statement costs no process and no file.
const wasm = readFileSync(createRequire(import.meta.url).resolve('sql.js/dist/sql-wasm.wasm'));
const SQL = await initSqlJs({ wasmBinary: wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength) });

/** Runs every statement of the text; the last statement that gives rows gives the answer, keys in column order. */
function runSqlite(db: Database, sql: string): Array<Record<string, Json>> {
  let sets: QueryExecResult[];
  try {
    sets = db.exec(sql);
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
  const last = sets[sets.length - 1];
  if (!last) return [];
  return last.values.map((values) => {
    const row: Record<string, Json> = {};
    last.columns.forEach((column, i) => {
      const value = values[i];
      row[column] = value instanceof Uint8Array ? [...value] : (value as Json);
    });
    return row;
  });
}

export function installFakeHost(): FakeHost {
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
        return runSqlite(db, bindValues(args.query ?? '', args.values ?? []));
      case 'plugin:sql|execute': {
        const rows = runSqlite(
          db,
          `${bindValues(args.query ?? '', args.values ?? [])};\nSELECT changes() AS c, last_insert_rowid() AS id;`,
        );
        const last = rows[rows.length - 1] ?? { c: 0, id: 0 };
        return [last.c, last.id];
      }
      case 'plugin:fs|write_file':
      case 'plugin:fs|write_text_file': {
        const options = JSON.parse(call.headers?.[bridge.optionsHeader] ?? '{}') as { baseDir?: number };
        if (options.baseDir !== 7) throw `unexpected base folder ${options.baseDir}`;
        const name = decodeURIComponent(call.headers?.[bridge.pathHeader] ?? '');
        if (!name || name.includes('/')) throw 'path not allowed';
        writeFileSync(join(downloads, name), call.payload as Uint8Array);
        return null;
      }
      default:
        throw `Command ${call.cmd} not found`;
    }
  };

  const host = installSharedFakeHost(async (cmd, payload, headers) => {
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
  host: FakeHost,
  sessions: Array<{ id: string; boat: string; start: string; end?: string | null; route?: string | null; comment?: string | null; incident?: string | null; rowers?: string[] }>,
) {
  if (sessions.length === 0) return;
  const q = (v: string | null | undefined) => (v === null || v === undefined ? 'NULL' : `'${v.replaceAll("'", "''")}'`);
  const rows = sessions
    .map((s) => `(${q(s.id)}, ${q(s.boat)}, ${q(s.start)}, NULL, ${q(s.route)}, ${q(s.end)}, ${q(s.incident)}, ${q(s.comment)})`)
    .join(',\n');
  const pairs = sessions.flatMap((s) => (s.rowers ?? []).map((r) => `(${q(s.id)}, ${q(r)})`));
  host.sql(
    `INSERT INTO session (id, boat_id, start_date_time, estimated_end_date_time, route_id, end_date_time, incident_id, comment) VALUES ${rows};` +
      (pairs.length ? `\nINSERT INTO session_rowers (session_id, rower_id) VALUES ${pairs.join(',\n')};` : ''),
  );
}
