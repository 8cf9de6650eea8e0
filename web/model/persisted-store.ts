// Persisted stores: one local-storage key each, holding {"state":{...},"version":0} as compact JSON.
// Restores synchronously at creation (stored fields laid over the initial ones, shape-checked) and writes back at once,
// since zustand's persist does not write a restored store back by itself. A text that is not JSON is kept aside.
import { create, type StateCreator, type StoreApi, type UseBoundStore } from 'zustand';
import { persist, type PersistOptions, type PersistStorage, type StorageValue } from 'zustand/middleware';

const STORE_VERSION = 0;

export interface PersistedStoreEnvelope<S> {
  state: S;
  version: number;
}

/** Repairs one restored field; `log` records why a value was replaced. */
export type FieldRepair<V> = (stored: unknown, initial: V, log: (problem: string) => void) => V;

type FieldRepairs<T> = { [K in keyof T]?: FieldRepair<T[K]> };

/** Reads a stored value of another kind than the initial one (an older form); undefined when it cannot. */
type FieldReader<V> = (stored: unknown) => V | undefined;

type FieldReaders<T> = { [K in keyof T]?: FieldReader<T[K]> };

/** Where a stored text that is not JSON is kept aside, so that the first update does not lose it. */
export const unreadableKey = (name: string) => `${name}:unreadable`;

interface PersistedStoreOptions<T> {
  /** The local-storage key. */
  name: string;
  /** Deeper checks than the kind of the initial value, per top-level field. */
  repairs?: FieldRepairs<T>;
  /** Readings of older stored forms, per top-level field, tried when the kind does not match. */
  readers?: FieldReaders<T>;
  /** Where the envelope lives; defaults to the page's local storage. */
  storage?: () => Storage;
}

type Persisted<T> = UseBoundStore<StoreApi<T>> & {
  persist: {
    rehydrate: () => Promise<void> | void;
    hasHydrated: () => boolean;
    clearStorage: () => void;
  };
};

type PersistedStore<T> = Persisted<T>;

/** A flag stored as the text "true" or "false" (a hand edit) is the flag; undefined for anything else. */
export const readFlagText = (stored: unknown) => (stored === 'true' ? true : stored === 'false' ? false : undefined);

/** A plain object: not null, not a list. What every restored record must be. */
export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** A record whose `id` and `name` are texts: what every list of the club, and every crew, needs to show. */
export const isNamedRecord = (value: unknown): value is Record<string, unknown> & { id: string; name: string } =>
  isRecord(value) && typeof value.id === 'string' && typeof value.name === 'string';

/** The entries `usable` accepts, in their order; `log` says how many were dropped. */
export function keepUsable<E>(
  list: readonly unknown[],
  usable: (entry: unknown) => entry is E,
  log: (problem: string) => void,
  what: string,
): E[] {
  const kept = list.filter(usable);
  if (kept.length !== list.length) log(`dropping ${list.length - kept.length} ${what}.`);
  return kept;
}

/** The data fields of a state: everything but the actions. */
function dataFields<T extends object>(state: T): Partial<T> {
  const data: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(state)) if (typeof value !== 'function') data[key] = value;
  return data as Partial<T>;
}

/** Serialises an envelope the way every store writes it. */
function envelopeText<S>(state: S): string {
  return JSON.stringify({ state, version: STORE_VERSION });
}

function kindMatches(stored: unknown, initial: unknown): boolean {
  if (Array.isArray(initial)) return Array.isArray(stored);
  if (isRecord(initial)) return isRecord(stored);
  if (initial === null || initial === undefined) return true;
  return typeof stored === typeof initial;
}

/**
 * Lays the stored state over the current one, field by field at the top level. A field whose stored value has the
 * wrong shape keeps its initial value, with a diagnostic; unknown stored fields stay; actions are never replaced.
 */
function mergeRestoredState<T extends object>(
  name: string,
  stored: unknown,
  current: T,
  repairs: FieldRepairs<T> = {},
  readers: FieldReaders<T> = {},
): T {
  if (stored === undefined) return current;
  if (!isRecord(stored)) {
    console.warn(`Stored state of "${name}" is not an object; starting from the initial state.`);
    return current;
  }
  const next: Record<string, unknown> = { ...(current as Record<string, unknown>) };
  for (const [key, value] of Object.entries(stored)) {
    const initial = (current as Record<string, unknown>)[key];
    if (typeof initial === 'function') continue;
    if (!(key in current)) {
      next[key] = value;
      continue;
    }
    if (!kindMatches(value, initial)) {
      const read = (readers as Record<string, FieldReader<unknown> | undefined>)[key]?.(value);
      if (read !== undefined) {
        next[key] = read;
        continue;
      }
      console.warn(
        `Stored field "${key}" of "${name}" has the wrong shape (${JSON.stringify(value)}); using its initial value.`,
      );
      continue;
    }
    const repair = (repairs as Record<string, FieldRepair<unknown> | undefined>)[key];
    next[key] = repair
      ? repair(value, initial, (problem) => console.warn(`Stored field "${key}" of "${name}": ${problem}`))
      : value;
  }
  return next as T;
}

function localStorageOrNone(get: () => Storage): Storage | undefined {
  try {
    const storage = get();
    return storage ?? undefined;
  } catch {
    return undefined;
  }
}

/**
 * Creates a store whose data fields persist under `options.name`. The store is restored before this returns,
 * then written back (unless the stored text was not JSON: that text stays until the first update).
 */
export function createPersistedStore<T extends object>(
  initializer: StateCreator<T, [['zustand/persist', unknown]], []>,
  options: PersistedStoreOptions<T>,
): PersistedStore<T> {
  const { name, repairs, readers } = options;
  const backing = localStorageOrNone(options.storage ?? (() => window.localStorage));
  let unreadable = false;

  const storage: PersistStorage<Partial<T>> | undefined = backing && {
    getItem: (key) => {
      unreadable = false;
      const text = backing.getItem(key);
      if (text === null) return null;
      const keepAside = () => {
        try {
          backing.setItem(unreadableKey(key), text);
        } catch (asideError) {
          console.warn(`Could not keep the unreadable value of "${key}" aside:`, asideError);
        }
      };
      let value: unknown;
      try {
        value = JSON.parse(text);
      } catch {
        unreadable = true;
        console.warn(`Stored value of "${key}" is not JSON; starting from the initial state, the text kept aside.`);
        keepAside();
        return null;
      }
      // Another version is not read and its key is written over with the initial state: its text is kept first.
      if (isRecord(value) && typeof value.version === 'number' && value.version !== STORE_VERSION) keepAside();
      return value as StorageValue<Partial<T>>;
    },
    setItem: (key, value) => backing.setItem(key, JSON.stringify(value)),
    removeItem: (key) => backing.removeItem(key),
  };

  const persistOptions: PersistOptions<T, Partial<T>> = {
    name,
    version: STORE_VERSION,
    storage,
    partialize: (state) => dataFields(state),
    merge: (stored, current) => mergeRestoredState(name, stored, current, repairs, readers),
    onRehydrateStorage: () => (state, error) => {
      if (error) console.warn(`Could not restore "${name}":`, error);
      if (!backing || unreadable || !state) return;
      try {
        backing.setItem(name, envelopeText(dataFields(state)));
      } catch (writeError) {
        console.warn(`Could not write "${name}" back after restoring it:`, writeError);
      }
    },
  };

  return create<T>()(persist(initializer, persistOptions));
}
