// Pages, counts and deletes finished sessions: newest start first, each with its rowers in the same statement.
// Date bounds are whole local days, compared as LocalDateTimeText, which orders as text in time order.
import { and, desc, eq, gte, lte, sql } from 'drizzle-orm';
import { parseDateText, toLocalDateTimeString } from '@/model/dates';
import { getDatabase } from './database';
import { hostFailure } from './proxy';
import { DBSessionOnRowers, DBSessions } from './schema';

export interface SessionHistoryQuery {
  fromDate?: Date;
  toDate?: Date;
  maxPageSize?: number;
  skip?: number;
  /** Passed by callers; the order is always the newest start first. */
  order?: unknown;
}

export interface SessionHistoryRow {
  id: string;
  sessionId: string;
  boatId: string;
  startDateTime: Date;
  estimatedEndDateTime: Date | null;
  endDateTime: Date | null;
  routeId: string | null;
  incidentId: string | null;
  comment: string | null;
  sessionOnRowers: Array<{ sessionId: string; rowerId: string }>;
  rowerIds: string;
}

const countSql = `
    SELECT
      COUNT(*) as count
    FROM
      session
  `;

const startOfDay = (d: Date) => {
  const copy = new Date(d.getTime());
  copy.setHours(0, 0, 0, 0);
  return copy;
};
const endOfDay = (d: Date) => {
  const copy = new Date(d.getTime());
  copy.setHours(23, 59, 59, 999);
  return copy;
};

const readOptionalDate = (text: string | null) => (text === null || text === '' ? null : parseDateText(text));

/** The page statement's builder; a skip without a page size gets "limit -1" so that the offset is valid SQL. */
export function sessionPageQuery(queryBuilder: Awaited<ReturnType<typeof getDatabase>>['queryBuilder'], query: SessionHistoryQuery) {
  const lower = query.fromDate ? toLocalDateTimeString(startOfDay(query.fromDate)) : undefined;
  const upper = query.toDate ? toLocalDateTimeString(endOfDay(query.toDate)) : undefined;
  const hasPageSize = typeof query.maxPageSize === 'number' && query.maxPageSize >= 0;
  const hasSkip = typeof query.skip === 'number' && query.skip !== 0;
  return queryBuilder.query.DBSessions.findMany({
    where: and(
      lower !== undefined ? gte(DBSessions.startDateTime, lower) : undefined,
      upper !== undefined ? lte(DBSessions.startDateTime, upper) : undefined,
    ),
    orderBy: desc(DBSessions.startDateTime),
    // SQLite accepts an offset only after a limit; -1 is no limit. The builder writes no negative number itself.
    limit: hasPageSize ? query.maxPageSize : hasSkip ? (sql`${-1}` as unknown as number) : undefined,
    offset: hasSkip ? query.skip : undefined,
    with: { sessionOnRowers: true },
  });
}

export const sessionHistoryRepository = {
  async getSessions(query: SessionHistoryQuery): Promise<SessionHistoryRow[]> {
    const { queryBuilder } = await getDatabase();
    const rows = await sessionPageQuery(queryBuilder, query);
    return rows.map((row) => ({
      id: row.id,
      sessionId: row.id,
      boatId: row.boatId,
      startDateTime: parseDateText(row.startDateTime),
      estimatedEndDateTime: readOptionalDate(row.estimatedEndDateTime),
      endDateTime: readOptionalDate(row.endDateTime),
      routeId: row.routeId,
      incidentId: row.incidentId,
      comment: row.comment,
      sessionOnRowers: row.sessionOnRowers,
      rowerIds: row.sessionOnRowers.map((r) => r.rowerId).join(','),
    }));
  },

  /** Every finished session, whatever the dates; sent on the raw handle, so neither logged nor adapted. */
  async getTotalNumberOfSessions(): Promise<number> {
    const { db } = await getDatabase();
    const rows = await db.select<{ count: number }>(countSql);
    return rows[0]?.count ?? 0;
  },

  /** Deletes the session, then its rowers (normally already gone with it, by the cascade). */
  async removeSession(sessionId: string): Promise<void> {
    const { queryBuilder } = await getDatabase();
    try {
      await queryBuilder.delete(DBSessions).where(eq(DBSessions.id, sessionId));
      await queryBuilder.delete(DBSessionOnRowers).where(eq(DBSessionOnRowers.sessionId, sessionId));
    } catch (failure) {
      throw hostFailure(failure);
    }
  },
};
