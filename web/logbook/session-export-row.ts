// One exported session as 29 flat texts, the column order of every export format.
// Names and incident messages come from lookups given by the caller (the in-memory stores).
import type { Boat, Incident, Route, Rower } from '@/model/types';
import { toLocalDateTimeString } from '@/model/dates';

const MAX_EXPORTED_ROWERS = 9;

const rowerKeys = Array.from({ length: MAX_EXPORTED_ROWERS }, (_, i) => [
  `rower${i + 1}_id`,
  `rower${i + 1}_name`,
]).flat();

export const sessionExportKeys = [
  'session_id',
  'start_date_time',
  'estimated_end_date_time',
  'end_date_time',
  'comment',
  'incident_id',
  'incident_message',
  'boat_id',
  'boat_name',
  'route_id',
  'route_name',
  ...rowerKeys,
] as const;

type SessionExportKey = (typeof sessionExportKeys)[number];
export type SessionExportRow = Record<SessionExportKey, string>;

/** The keys whose values are LocalDateTimeText (or ""), written as date cells in spreadsheets. */
export const sessionExportDateKeys: ReadonlySet<string> = new Set([
  'start_date_time',
  'estimated_end_date_time',
  'end_date_time',
]);

/** The part of a logbook row the export reads. */
interface ExportableSession {
  id: string;
  boatId: string;
  startDateTime: Date | null;
  estimatedEndDateTime?: Date | null;
  endDateTime?: Date | null;
  routeId?: string | null;
  incidentId?: string | null;
  comment?: string | null;
  rowerIds: string;
}

export interface ExportLookups {
  getBoatById(id: string): Boat | undefined;
  getRouteById(id: string): Route | undefined;
  getRowerById(id: string): Rower | undefined;
  getIncident(id: string): Incident | undefined;
}

/** An unknown time (the history reads an unreadable one as null) is an empty cell. */
const dateText = (d: Date | null | undefined) => (d ? toLocalDateTimeString(d) : '');

export function toSessionExportRow(session: ExportableSession, lookups: ExportLookups): SessionExportRow {
  const incidentId = session.incidentId ?? '';
  const routeId = session.routeId ?? '';
  const row = {
    session_id: session.id,
    start_date_time: dateText(session.startDateTime),
    estimated_end_date_time: dateText(session.estimatedEndDateTime),
    end_date_time: dateText(session.endDateTime),
    comment: session.comment ?? '',
    incident_id: incidentId,
    incident_message: (incidentId && lookups.getIncident(incidentId)?.message) || '',
    boat_id: session.boatId,
    boat_name: lookups.getBoatById(session.boatId)?.name ?? '',
    route_id: routeId,
    route_name: (routeId && lookups.getRouteById(routeId)?.name) || '',
  } as SessionExportRow;
  const ids = session.rowerIds === '' ? [] : session.rowerIds.split(',');
  for (let n = 1; n <= MAX_EXPORTED_ROWERS; n++) {
    const rower = n <= ids.length ? lookups.getRowerById(ids[n - 1]) : undefined;
    row[`rower${n}_id`] = rower?.id ?? '';
    row[`rower${n}_name`] = rower?.name ?? '';
  }
  return row;
}
