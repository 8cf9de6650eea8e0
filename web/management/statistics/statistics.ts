// Figures per rower, per boat and for the club, counted here from plain selects of the logbook.
// A failing select rejects (it is never read as "no sessions"), so the views can show the error.
import { getDatabase } from '@/database/database';
import { parseDateText } from '@/model/dates';
import {
  allRowerSessionsQuery,
  allSessionsQuery,
  boatSessionsQuery,
  partnersQuery,
  rowerSessionsQuery,
  type QueryBuilder,
} from './statistics-queries';

export interface ClubStatistics {
  count: number;
  totalDuration: number;
}
export interface UsageCount {
  id: string;
  count: number;
}
export interface RowerStatisticsResult extends ClubStatistics {
  mostUsedBoats: UsageCount[];
  mostFrequentPartners: UsageCount[];
}
export interface RowerStatisticsRow extends ClubStatistics {
  rowerId: string;
}
export interface BoatStatisticsRow extends ClubStatistics {
  boatId: string;
}

/** A `session` row as the host answers it: columns by name. */
export interface SessionRecord {
  id: string | null;
  boat_id: string | null;
  start_date_time: string | null;
  end_date_time: string | null;
}
/** A row of the rower statements: the session_rowers pair and its session's columns (null when gone). */
export interface RowerSessionRecord extends SessionRecord {
  session_id: string;
  rower_id: string;
}

export const TOP_USAGE = 5;

/** Milliseconds from start to end, both read as local time; 0 unless both are present and readable. */
export function sessionDuration(start: string | null | undefined, end: string | null | undefined): number {
  if (!start || !end) return 0;
  const ms = parseDateText(end).getTime() - parseDateText(start).getTime();
  return Number.isNaN(ms) ? 0 : ms;
}

export const averageDuration = ({ count, totalDuration }: ClubStatistics) => (count === 0 ? 0 : totalDuration / count);

export function summarize(rows: readonly SessionRecord[]): ClubStatistics {
  let totalDuration = 0;
  for (const row of rows) totalDuration += sessionDuration(row.start_date_time, row.end_date_time);
  return { count: rows.length, totalDuration };
}

/** Counts ids in the order first met, then the most frequent first (stable), the first five kept. */
export function topUsage(ids: Iterable<string>, limit = TOP_USAGE): UsageCount[] {
  const counts = new Map<string, UsageCount>();
  for (const id of ids) {
    const usage = counts.get(id);
    if (usage) usage.count++;
    else counts.set(id, { id, count: 1 });
  }
  return [...counts.values()].sort((a, b) => b.count - a.count).slice(0, limit);
}

/** Groups rows by a key in the order first met, then the longest total first (stable). */
export function groupByDuration<K extends string>(
  rows: readonly SessionRecord[],
  key: K,
  keyOf: (row: SessionRecord) => string,
): Array<Record<K, string> & ClubStatistics> {
  const groups = new Map<string, Record<K, string> & ClubStatistics>();
  for (const row of rows) {
    const id = keyOf(row);
    let group = groups.get(id);
    if (!group) {
      group = { [key]: id, count: 0, totalDuration: 0 } as Record<K, string> & ClubStatistics;
      groups.set(id, group);
    }
    group.count++;
    group.totalDuration += sessionDuration(row.start_date_time, row.end_date_time);
  }
  return [...groups.values()].sort((a, b) => b.totalDuration - a.totalDuration);
}

interface Runnable {
  toSQL(): { sql: string; params: unknown[] };
}

/** Sends one built select through the raw handle, which rejects with the host's error text. */
async function select<T>(build: (qb: QueryBuilder) => Runnable): Promise<T[]> {
  const { db, queryBuilder } = await getDatabase();
  const { sql, params } = build(queryBuilder as unknown as QueryBuilder).toSQL();
  console.log(params.length > 0 ? `Query: ${sql} -- params: [${params.map((p) => JSON.stringify(p)).join(', ')}]` : `Query: ${sql}`);
  return (await db.select(sql, params)) as T[];
}

export async function getClubStatistics(): Promise<ClubStatistics> {
  return summarize(await select<SessionRecord>(allSessionsQuery));
}

export async function getBoatStatistics(boatId: string): Promise<ClubStatistics> {
  return summarize(await select<SessionRecord>((qb) => boatSessionsQuery(qb, boatId)));
}

export async function getRowerStatistics(rowerId: string): Promise<RowerStatisticsResult> {
  const rows = await select<RowerSessionRecord>((qb) => rowerSessionsQuery(qb, rowerId));
  const { count, totalDuration } = summarize(rows);
  const boats = rows.filter((r) => r.id !== null && r.boat_id).map((r) => r.boat_id as string);
  const partners = await select<{ session_id: string; rower_id: string }>((qb) => partnersQuery(qb, rowerId));
  return {
    count,
    totalDuration,
    mostUsedBoats: topUsage(boats),
    mostFrequentPartners: topUsage(partners.map((p) => p.rower_id)),
  };
}

export async function getAllRowersStatistics(): Promise<RowerStatisticsRow[]> {
  const rows = await select<RowerSessionRecord>(allRowerSessionsQuery);
  return groupByDuration(rows, 'rowerId', (r) => (r as RowerSessionRecord).rower_id);
}

export async function getAllBoatsStatistics(): Promise<BoatStatisticsRow[]> {
  const rows = await select<SessionRecord>(allSessionsQuery);
  return groupByDuration(rows, 'boatId', (r) => r.boat_id ?? '');
}
