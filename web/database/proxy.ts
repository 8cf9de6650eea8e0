// The query builder's adapter onto the raw handle: selects go to "plugin:sql|select", the rest to "execute".
// A failed select is logged and read as no rows, unless the builder was asked to reject it; any other failed
// statement is logged and passed on.
import { DefaultLogger, DrizzleQueryError } from 'drizzle-orm';
import { drizzle, type SqliteRemoteDatabase } from 'drizzle-orm/sqlite-proxy';
import type { RawDatabase } from './raw-database';
import { schema } from './schema';

export type QueryBuilder = SqliteRemoteDatabase<typeof schema>;

type Method = 'run' | 'all' | 'values' | 'get';

export const transactionRefusedText =
  'transactions are not supported: the host commits each statement on its own and no transaction spans two commands';

export function isSelectQuery(sql: string): boolean {
  return /^\s*select\b/i.test(sql);
}

const isTransactionControl = (sql: string) => /^\s*(begin|commit|end|rollback|savepoint|release)\b/i.test(sql);

interface QueryProxyOptions {
  /** A failed select rejects with the host's failure instead of answering no rows. */
  rejectFailedSelects?: boolean;
}

/** The builder's own logger: each statement it sends is logged as "Query: ...". */
const queryLogger = new DefaultLogger();

/** A value as the builder's logger writes it: its JSON text, or its own text when it has none. */
function loggedValue(value: unknown): string {
  try {
    // JSON has no text for undefined or a function; the logger's join writes nothing for them.
    return JSON.stringify(value) ?? '';
  } catch {
    return String(value);
  }
}

/** The "Query: " line the builder's logger writes for a statement, without writing it. */
export function queryLine(sql: string, params: readonly unknown[]): string {
  if (params.length === 0) return `Query: ${sql}`;
  let values = loggedValue(params[0]);
  for (let at = 1; at < params.length; at++) values += `, ${loggedValue(params[at])}`;
  return `Query: ${sql} -- params: [${values}]`;
}

/** A statement the builder wrote, its values in place, and its "Query: " line. */
export interface WrittenStatement {
  sql: string;
  params: unknown[];
  line: string;
}

/** The adapter's one function: (SQL text, parameters, method) to the rows the builder reads by position. */
export function proxyCallback(db: RawDatabase, { rejectFailedSelects = false }: QueryProxyOptions = {}) {
  return async (sql: string, params: unknown[], method: Method): Promise<{ rows: unknown[] }> => {
    if (isTransactionControl(sql)) throw new Error(transactionRefusedText);
    if (isSelectQuery(sql)) {
      let objects: Array<Record<string, unknown>> = [];
      try {
        objects = await db.select(sql, params);
      } catch (failure) {
        console.error('SQL Error:', failure);
        if (rejectFailedSelects) throw failure;
      }
      // The host keeps the statement's column order in each object; the builder reads values by position.
      const rows = objects.map((row) => Object.values(row));
      return { rows: method === 'all' ? rows : (rows[0] ?? []) };
    }
    try {
      await db.execute(sql, params);
    } catch (failure) {
      console.error('SQL Error:', failure);
      throw failure;
    }
    return { rows: [] };
  };
}

const adapters = new WeakMap<RawDatabase, ReturnType<typeof proxyCallback>>();

/**
 * Runs a statement as the builder's prepared statement does (its line logged, then the adapter's call), for a
 * caller that wrote the statement ahead; rejects with the host's failure as the adapter gives it.
 */
export async function runWritten(db: RawDatabase, { sql, params, line }: WrittenStatement): Promise<void> {
  let adapter = adapters.get(db);
  if (!adapter) adapters.set(db, (adapter = proxyCallback(db)));
  // The statement leaves before its line is written, so the writing overlaps the host's work; no answer or
  // failure of it can come in between, so the console's lines keep the builder's order.
  const answered = adapter(sql, params, 'run');
  console.log(line);
  await answered;
}

/**
 * The failure as the host gave it: the builder wraps a failed statement in an error of its own ("Failed query: ...")
 * whose cause is the host's text, which is what the page shows and compares.
 */
export function hostFailure(failure: unknown): unknown {
  return failure instanceof DrizzleQueryError && failure.cause !== undefined ? failure.cause : failure;
}

/** A query builder over the logbook's schema whose statements travel over `db`, each logged with "Query: ". */
export function createQueryProxy(db: RawDatabase, options?: QueryProxyOptions): QueryBuilder {
  return drizzle(proxyCallback(db, options), { schema, logger: queryLogger });
}
