// The one way in to the logbook: opens "sqlite:main.db" at the first use in the page and keeps the handle.
// Uses that overlap the opening wait for it, so the page loads and migrates once.
import { getErrorMessage } from '@/model/errors';
import { toast } from '@/shell/toast';
import { runMigrations } from './migrations';
import { createQueryProxy, type QueryBuilder } from './proxy';
import { loadDatabase, type RawDatabase } from './raw-database';

export const connectionString = 'sqlite:main.db';
const loadFailedText = 'Failed to load database';

export interface DatabaseResult {
  db: RawDatabase;
  queryBuilder: QueryBuilder;
}

let held: RawDatabase | undefined;
let opening: Promise<RawDatabase> | undefined;

async function open(): Promise<RawDatabase> {
  console.log('ℹ️ Loading database...');
  const db = await loadDatabase(connectionString);
  // Held from here on: after a failed migration the page keeps the handle and does not migrate again.
  held = db;
  await runMigrations(db);
  return db;
}

function openOnce(): Promise<RawDatabase> {
  if (opening) return opening;
  if (held) return Promise.resolve(held);
  opening = open().finally(() => {
    opening = undefined;
  });
  return opening;
}

/** The held handle and a new query builder over it; rejects, after the toast, when the load or a migration fails. */
export async function getDatabase(): Promise<DatabaseResult> {
  try {
    const db = await openOnce();
    let queryBuilder: QueryBuilder | undefined;
    return {
      db,
      // Made at its first use: a save whose statements are already prepared needs none.
      get queryBuilder() {
        return (queryBuilder ??= createQueryProxy(db));
      },
    };
  } catch (failure) {
    console.error(`❌ ${loadFailedText}: ${getErrorMessage(failure)}`);
    toast.error(loadFailedText);
    throw failure;
  }
}

/** The handle once the logbook is open and no opening is under way: a caller holding it can send at once. */
export function heldDatabase(): RawDatabase | undefined {
  return opening ? undefined : held;
}

/** Tests only: forget the held handle, as a new page would. */
export function resetDatabaseForTests(): void {
  held = undefined;
  opening = undefined;
}
