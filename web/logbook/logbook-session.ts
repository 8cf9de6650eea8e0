// The display record of one finished session, built from a logbook row and the club's stores.
// Boats and routes the store no longer holds show "NOT_FOUND"; unknown rowers are left out;
// a time that the logbook does not hold as a date is unknown (null).
import { pad2 } from '@/model/dates';
import type { Boat, Route, Rower } from '@/model/types';

export interface LogbookSession {
  id: string;
  rowers: Rower[];
  boat: Boat | { id: string; name: string };
  startDateTime: Date | null;
  endDateTime: Date | null;
  estimatedEndDateTime: Date | null;
  comment: string | null;
  route: Route | { id: string; name: string } | null;
  incident: { id: string } | null;
}

/** The part of a logbook row the page reads. */
interface LogbookRow {
  sessionId: string;
  boatId: string;
  startDateTime: Date | null;
  endDateTime?: Date | null;
  estimatedEndDateTime?: Date | null;
  routeId?: string | null;
  incidentId?: string | null;
  comment?: string | null;
  rowerIds: string;
}

export interface ClubLookups {
  getRowersById(ids: string[]): Rower[];
  getBoatById(id: string): Boat | undefined;
  getRouteById(id: string): Route | undefined;
}

export function toLogbookSession(row: LogbookRow, club: ClubLookups): LogbookSession {
  const routeId = row.routeId;
  return {
    id: row.sessionId,
    rowers: row.rowerIds === '' ? [] : club.getRowersById(row.rowerIds.split(',')),
    boat: club.getBoatById(row.boatId) ?? { id: row.boatId, name: 'NOT_FOUND' },
    startDateTime: row.startDateTime,
    endDateTime: row.endDateTime ?? null,
    estimatedEndDateTime: row.estimatedEndDateTime ?? null,
    comment: row.comment ?? null,
    route: routeId ? (club.getRouteById(routeId) ?? { id: routeId, name: 'NOT_FOUND' }) : null,
    incident: row.incidentId ? { id: row.incidentId } : null,
  };
}

/** A duration in milliseconds as hours and minutes, each at least two digits: 01h30, 100h00. */
export function formatDurationHoursMinutes(ms: number): string {
  const hours = Math.floor(ms / 3_600_000);
  const minutes = Math.floor(ms / 60_000) % 60;
  return `${pad2(hours)}h${pad2(minutes)}`;
}
