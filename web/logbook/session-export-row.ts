// One exported session as 29 flat texts, the column order of every export format.
// Names and incident messages come from lookups given by the caller (the in-memory stores).
import type { Boat, Incident, Route, Rower } from '@/model/types';
import { toLocalDateTimeString } from '@/model/dates';

/** Nine rowers at most: the seats of the largest boat type, cox included. */
const rowerNumbers = [1, 2, 3, 4, 5, 6, 7, 8, 9] as const;

const rowerKeys = rowerNumbers.flatMap((n) => [`rower${n}_id`, `rower${n}_name`] as const);
type RowerKey = (typeof rowerKeys)[number];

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

export type SessionExportKey = (typeof sessionExportKeys)[number];
export type SessionExportRow = Record<SessionExportKey, string>;

/** The keys whose values are LocalDateTimeText (or ""), written as date cells in spreadsheets. */
export const sessionExportDateKeys: ReadonlySet<SessionExportKey> = new Set<SessionExportKey>([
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

/** The N-th rower's id and name for N from 1 to 9; both "" past the crew or for a rower the store does not hold. */
function rowerColumns(rowerIds: string, lookups: ExportLookups): Record<RowerKey, string> {
  const ids = rowerIds === '' ? [] : rowerIds.split(',');
  const columns = {} as Record<RowerKey, string>;
  for (const n of rowerNumbers) {
    const rower = n <= ids.length ? lookups.getRowerById(ids[n - 1]) : undefined;
    columns[`rower${n}_id`] = rower?.id ?? '';
    columns[`rower${n}_name`] = rower?.name ?? '';
  }
  return columns;
}

export function toSessionExportRow(session: ExportableSession, lookups: ExportLookups): SessionExportRow {
  const incidentId = session.incidentId ?? '';
  const routeId = session.routeId ?? '';
  // A key of sessionExportKeys without its value here, or a value without its key, does not compile.
  return {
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
    ...rowerColumns(session.rowerIds, lookups),
  } satisfies SessionExportRow;
}
