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
