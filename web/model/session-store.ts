// The sessions in progress, in start order, kept under "sessions"; a session leaves when it ends.
import { makeSessionId } from './ids';
import { createPersistedStore, isRecord, type FieldRepair } from './persisted-store';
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

/** A session without a boat record would break every list that shows it. */
const repairSessions: FieldRepair<Session[]> = (stored, _initial, log) => {
  const list = stored as unknown[];
  const usable = list.filter((s) => isRecord(s) && isRecord(s.boat) && Array.isArray(s.rowers));
  if (usable.length !== list.length) log('dropping entries that are not sessions with a boat and a crew.');
  return usable as Session[];
};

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
