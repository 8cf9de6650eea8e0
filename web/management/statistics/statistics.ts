// Figures per rower, per boat and for the club, counted here from plain selects of the logbook.
// A failing select rejects (it is never read as "no sessions"), so the views can show the error.
import { getDatabase } from '@/database/database';
import { queryLogger } from '@/database/proxy';
import {
  groupByDuration,
  summarize,
  topUsage,
  type BoatStatisticsRow,
  type ClubStatistics,
  type RowerSessionRecord,
  type RowerStatisticsResult,
  type RowerStatisticsRow,
  type SessionRecord,
} from './statistics-figures';
import {
  allRowerSessionsQuery,
  allSessionsQuery,
  boatSessionsQuery,
  partnersQuery,
  rowerSessionsQuery,
  type QueryBuilder,
} from './statistics-queries';

export type { BoatStatisticsRow, ClubStatistics, RowerStatisticsResult, RowerStatisticsRow, UsageCount } from './statistics-figures';
export { averageDuration } from './statistics-figures';

interface Runnable {
  toSQL(): { sql: string; params: unknown[] };
}

/** Sends one built select through the raw handle, which rejects with the host's error text. */
async function select<T>(build: (qb: QueryBuilder) => Runnable): Promise<T[]> {
  const { db, queryBuilder } = await getDatabase();
  const { sql, params } = build(queryBuilder).toSQL();
  queryLogger.logQuery(sql, params);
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
