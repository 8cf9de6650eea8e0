// Figures per rower, per boat and for the club, counted here from plain selects of the logbook.
// A failing select rejects (it is never read as "no sessions"), so the views can show the error.
import type { QueryBuilder } from '@/database/proxy';
import type { DBSessions, DBSessionOnRowers } from '@/database/schema';
import { runStatement } from '@/database/statement';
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
} from './statistics-queries';

export type {
  BoatStatisticsRow,
  ClubStatistics,
  RowerStatisticsResult,
  RowerStatisticsRow,
  UsageCount,
} from './statistics-figures';
export { averageDuration } from './statistics-figures';

type Session = typeof DBSessions.$inferSelect;
type RowerPair = typeof DBSessionOnRowers.$inferSelect;

/** A session row under the column names the counting reads. */
const sessionRecord = (s: Session | null): SessionRecord => ({
  id: s?.id ?? null,
  boat_id: s?.boatId ?? null,
  start_date_time: s?.startDateTime ?? null,
  end_date_time: s?.endDateTime ?? null,
});

type RowerSessionRow = { session_rowers: RowerPair; session: Session | null };

const rowerSessionRecord = (row: RowerSessionRow): RowerSessionRecord => ({
  session_id: row.session_rowers.sessionId,
  rower_id: row.session_rowers.rowerId,
  ...sessionRecord(row.session),
});

// Each select rejects when it fails: the figures are never counted from no rows that only stand for a failure.
const sessions = async (build: (qb: QueryBuilder) => PromiseLike<Session[]>) =>
  (await runStatement('rejects', build)).map(sessionRecord);
const rowerSessions = async (build: (qb: QueryBuilder) => PromiseLike<RowerSessionRow[]>) =>
  (await runStatement('rejects', build)).map(rowerSessionRecord);

export async function getClubStatistics(): Promise<ClubStatistics> {
  return summarize(await sessions(allSessionsQuery));
}

export async function getBoatStatistics(boatId: string): Promise<ClubStatistics> {
  return summarize(await sessions((qb) => boatSessionsQuery(qb, boatId)));
}

export async function getRowerStatistics(rowerId: string): Promise<RowerStatisticsResult> {
  const rows = await rowerSessions((qb) => rowerSessionsQuery(qb, rowerId));
  const { count, totalDuration } = summarize(rows);
  const boats = rows.filter((r) => r.id !== null && r.boat_id).map((r) => r.boat_id as string);
  const partners = await runStatement('rejects', (qb) => partnersQuery(qb, rowerId));
  return {
    count,
    totalDuration,
    mostUsedBoats: topUsage(boats),
    mostFrequentPartners: topUsage(partners.map((p) => p.rowerId)),
  };
}

export async function getAllRowersStatistics(): Promise<RowerStatisticsRow[]> {
  const rows = await rowerSessions(allRowerSessionsQuery);
  return groupByDuration(rows, 'rowerId', (r) => r.rower_id);
}

export async function getAllBoatsStatistics(): Promise<BoatStatisticsRow[]> {
  const rows = await sessions(allSessionsQuery);
  return groupByDuration(rows, 'boatId', (r) => r.boat_id ?? '');
}
