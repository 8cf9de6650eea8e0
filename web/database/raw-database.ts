// The raw handle on a host database: load, execute and select, each one host command.
// A failing command rejects with the host's error text, unchanged.
import { invoke } from '@/bridge/invoke';

export type SqlValue = string | number | null | boolean | unknown[] | Record<string, unknown>;

interface ExecuteAnswer {
  rowsAffected: number;
  lastInsertId: number;
}

export interface RawDatabase {
  /** The connection string the host answered to the load. */
  readonly db: string;
  execute(query: string, values?: readonly unknown[]): Promise<ExecuteAnswer>;
  select<T = Record<string, unknown>>(query: string, values?: readonly unknown[]): Promise<T[]>;
}

function handleOn(db: string): RawDatabase {
  return {
    db,
    async execute(query, values = []) {
      const [rowsAffected, lastInsertId] = await invoke<[number, number]>('plugin:sql|execute', {
        db,
        query,
        values: [...values],
      });
      return { rowsAffected, lastInsertId };
    },
    select<T>(query: string, values: readonly unknown[] = []) {
      return invoke<T[]>('plugin:sql|select', { db, query, values: [...values] });
    },
  };
}

/** Sends "plugin:sql|load"; the host opens (or creates) the file and runs its own migrations before answering. */
export async function loadDatabase(connectionString: string): Promise<RawDatabase> {
  const db = await invoke<string>('plugin:sql|load', { db: connectionString });
  return handleOn(db);
}
