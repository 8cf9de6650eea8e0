// The one way the page runs a statement on the logbook: built on the query builder, logged with "Query: ", its rows
// typed by the builder. Each call says what a failed select means to it; any other failed statement rejects.
import { getDatabase } from './database';
import { createQueryProxy, hostFailure, type QueryBuilder } from './proxy';
import type { RawDatabase } from './raw-database';

/** What a failed select means to its caller: a rejection with the host's text, or no rows. */
export type FailedSelect = 'rejects' | 'reads as no rows';

const builders = new WeakMap<RawDatabase, Partial<Record<FailedSelect, QueryBuilder>>>();

function builderOn(db: RawDatabase, failedSelect: FailedSelect): QueryBuilder {
  let made = builders.get(db);
  if (!made) builders.set(db, (made = {}));
  return (made[failedSelect] ??= createQueryProxy(db, { rejectFailedSelects: failedSelect === 'rejects' }));
}

/**
 * Runs the statement `build` makes and answers what the builder reads from it. Rejects with the host's text when
 * the statement fails (a failed select only when `failedSelect` is 'rejects'), and with the load's failure, after
 * its toast, when the logbook cannot be opened.
 */
export async function runStatement<T>(
  failedSelect: FailedSelect,
  build: (qb: QueryBuilder) => PromiseLike<T>,
): Promise<T> {
  const { db } = await getDatabase();
  try {
    return await build(builderOn(db, failedSelect));
  } catch (failure) {
    throw hostFailure(failure);
  }
}
