// The sessions in progress, in start order, kept under "sessions"; a session leaves when it ends.
import { makeSessionId } from './ids';
import { isValidDateText } from './dates';
import { createPersistedStore, isNamedRecord, isRecord, keepUsable, type FieldRepair } from './persisted-store';
import type { Session } from './types';

type SessionToStore = Omit<Session, 'id' | 'endDateTime'> & { id?: string };

interface SessionStoreData {
  session: Session[];
}

interface SessionStoreActions {
  startSession: (data: SessionToStore) => void;
  getOngoingSessions: () => Session[];
  getOngoingSession: (id: string) => Session | undefined;
  findOngoingSessionByBoatId: (boatId: string) => Session | undefined;
  removeSession: (id: string) => void;
  reset: () => void;
}

type SessionStoreState = SessionStoreData & SessionStoreActions;

/** In progress: no end yet (null, or absent in an older stored form). */
export const isOngoing = (s: Session) => s.endDateTime === null || s.endDateTime === undefined;

const isSessionEntry = (value: unknown): value is Record<string, unknown> & { boat: Record<string, unknown> } =>
  isRecord(value) && typeof value.id === 'string' && isRecord(value.boat) && typeof value.boat.id === 'string';

/**
 * One restored session made usable, or kept as close to what was stored as the views can show: crew entries that
 * are not rowers are dropped, a route that is not one is none, and times that do not read as dates are unknown
 * (an empty start, no estimated end).
 */
function repairSession(
  stored: Record<string, unknown> & { boat: Record<string, unknown> },
  log: (problem: string) => void,
): Session {
  const session: Record<string, unknown> = { ...stored };
  const id = stored.id as string;
  if (typeof stored.boat.name !== 'string') session.boat = { ...stored.boat, name: '' };
  session.rowers = Array.isArray(stored.rowers)
    ? keepUsable(stored.rowers, isNamedRecord, log, `crew entries of session ${id} that are not rowers`)
    : [];
  if (stored.route !== null && !isNamedRecord(stored.route)) {
    log(`session ${id} has a route that is not one; reading it as none.`);
    session.route = null;
  }
  if (!isValidDateText(stored.startDateTime)) {
    log(`session ${id} has a start that is not a date; keeping it as unknown.`);
    session.startDateTime = '';
  }
  if ('estimatedEndDateTime' in stored && !isValidDateText(stored.estimatedEndDateTime)) {
    log(`session ${id} has an estimated end that is not a date; keeping it as unknown.`);
    delete session.estimatedEndDateTime;
  }
  if (typeof stored.comment !== 'string') session.comment = '';
  if (stored.endDateTime !== null && stored.endDateTime !== undefined) {
    // The store holds only sessions in progress; one with an end would be kept but never shown nor ended.
    log(`session ${id} has an end in the sessions in progress; keeping it in progress.`);
    session.endDateTime = null;
  }
  return session as unknown as Session;
}

/**
 * Two sessions under one id would be found as one and removed together: a copy of another is dropped, a different
 * session gets an id of its own.
 */
function withDistinctIds(sessions: Session[], log: (problem: string) => void): Session[] {
  const seen = new Map<string, string>();
  const kept: Session[] = [];
  for (const session of sessions) {
    const text = JSON.stringify(session);
    const first = seen.get(session.id);
    if (first === undefined) {
      seen.set(session.id, text);
      kept.push(session);
    } else if (first === text) {
      log(`dropping a second copy of session ${session.id}.`);
    } else {
      const id = makeSessionId();
      log(`a second session has the id ${session.id}; giving it the id ${id}.`);
      kept.push({ ...session, id });
    }
  }
  return kept;
}

/** Sessions without an id or a boat record are dropped; every other one is repaired (repairSession), one per id. */
const repairSessions: FieldRepair<Session[]> = (stored, _initial, log) =>
  withDistinctIds(
    keepUsable(stored as unknown[], isSessionEntry, log, 'entries that are not sessions with an id and a boat').map(
      (s) => repairSession(s, log),
    ),
    log,
  );

export function createSessionStore(storage?: () => Storage) {
  return createPersistedStore<SessionStoreState>(
    (set, get) => ({
      session: [],

      startSession: (data) => {
        const { id: _ignored, ...fields } = data;
        void _ignored;
        const session: Session = { id: makeSessionId(), ...fields, endDateTime: null };
        set((state) => ({ session: [...state.session, session] }));
      },
      getOngoingSessions: () => get().session.filter(isOngoing),
      getOngoingSession: (id) => get().session.find((s) => s.id === id),
      findOngoingSessionByBoatId: (boatId) => get().session.find((s) => s.boat.id === boatId && isOngoing(s)),
      removeSession: (id) => set((state) => ({ session: state.session.filter((s) => s.id !== id) })),
      reset: () => set({ session: [] }),
    }),
    { name: 'sessions', repairs: { session: repairSessions }, storage },
  );
}

export const useSessionStore = createSessionStore();
