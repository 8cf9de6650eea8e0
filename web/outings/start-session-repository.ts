// The start-session use case's view of the club and the sessions in progress.
// Each call reads the stores' current state, so one repository serves for as long as the form lives.
import { useMemo } from 'react';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useSessionStore } from '@/model/session-store';
import { AppError } from '@/model/errors';
import type { Boat, Route, Rower, Session } from '@/model/types';
import {
  BOAT_ALREADY_ON_SESSION,
  boatAlreadyOnSessionMessage,
  SESSION_NOT_STORED,
  sessionNotStoredMessage,
  type SessionToRecord,
  type StartSessionRepository,
} from './start-session-use-case';

interface ClubLookups {
  getBoatById(id: string): Boat | undefined | null;
  getRouteById(id: string): Route | undefined | null;
  getRowersById(ids: string[]): Rower[];
}

interface SessionActions {
  getOngoingSessions(): Session[];
  startSession(session: SessionToRecord): unknown;
}

/** The sessions in progress as a whole, to put back a start whose write was refused. */
interface SessionList {
  get(): Session[];
  putBack(sessions: Session[]): void;
}

function createStartSessionRepository(
  club: () => ClubLookups,
  sessions: () => SessionActions,
  list: SessionList,
): StartSessionRepository {
  return {
    async getRoute(id) {
      const route = club().getRouteById(id);
      if (!route) throw new AppError({ code: 'ROUTE_NOT_FOUND' });
      return route;
    },
    async getBoat(id) {
      const boat = club().getBoatById(id);
      if (!boat) throw new AppError({ code: 'BOAT_NOT_FOUND' });
      return boat;
    },
    async getStartedSessions() {
      return sessions().getOngoingSessions();
    },
    async getRowersById(ids) {
      return club().getRowersById(ids);
    },
    async saveSession(session) {
      const store = sessions();
      if (store.getOngoingSessions().some((s) => s.boat.id === session.boat.id)) {
        throw new AppError({ code: BOAT_ALREADY_ON_SESSION, message: boatAlreadyOnSessionMessage });
      }
      const before = list.get();
      try {
        store.startSession(session);
      } catch (refused) {
        // The store changed in memory before its write failed: the boat must not look out on the water.
        console.error('The session in progress could not be stored:', refused);
        putBackQuietly(list, before);
        throw new AppError({ code: SESSION_NOT_STORED, message: sessionNotStoredMessage });
      }
    },
  };
}

/** Memory takes the list back even when storage refuses the write again. */
function putBackQuietly(list: SessionList, sessions: Session[]) {
  try {
    list.putBack(sessions);
  } catch (failure) {
    console.error('The sessions in progress could not be written back:', failure);
  }
}

export const startSessionRepository: StartSessionRepository = createStartSessionRepository(
  () => useClubOverviewStore.getState(),
  () => useSessionStore.getState(),
  { get: () => useSessionStore.getState().session, putBack: (session) => useSessionStore.setState({ session }) },
);

export function useStartSessionRepository(): StartSessionRepository {
  return useMemo(() => startSessionRepository, []);
}
