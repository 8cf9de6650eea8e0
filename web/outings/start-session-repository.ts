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

function createStartSessionRepository(
  club: () => ClubLookups,
  sessions: () => SessionActions,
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
      store.startSession(session);
    },
  };
}

export const startSessionRepository: StartSessionRepository = createStartSessionRepository(
  () => useClubOverviewStore.getState(),
  () => useSessionStore.getState(),
);

export function useStartSessionRepository(): StartSessionRepository {
  return useMemo(() => startSessionRepository, []);
}
