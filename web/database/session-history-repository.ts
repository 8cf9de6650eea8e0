// Pages, counts and deletes finished sessions: newest start first, each with its rowers in the same statement.
// Date bounds are whole local days, compared as LocalDateTimeText, which orders as text in time order.
// A failed page select rejects with the host's text: a failure is never shown as an empty logbook.
import { and, desc, eq, gte, lte, sql } from 'drizzle-orm';
import { parseDateText, readEndAfter, toLocalDateTimeString } from '@/model/dates';
import { getDatabase } from './database';
import type { QueryBuilder } from './proxy';
import { runStatement } from './statement';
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
  /** Null when the stored text is not a date (the column's default NOT_FOUND, or a damaged row). */
  startDateTime: Date | null;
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

/**
 * The stored text as a point in time; null when there is none or it does not read as a date. An end is read after
 * the start when it can be (in the hour the clocks go back, 02:10 after 02:30 is its second reading).
 */
function readStoredDate(text: string | null, after?: Date | null): Date | null {
  if (text === null || text === '') return null;
  const date = after ? readEndAfter(text, after) : parseDateText(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** The page statement's builder; a skip without a page size gets "limit -1" so that the offset is valid SQL. */
export function sessionPageQuery(queryBuilder: QueryBuilder, query: SessionHistoryQuery) {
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
    const rows = await runStatement('rejects', (qb) => sessionPageQuery(qb, query));
    return rows.map((row) => {
      const startDateTime = readStoredDate(row.startDateTime);
      return {
        id: row.id,
        sessionId: row.id,
        boatId: row.boatId,
        startDateTime,
        estimatedEndDateTime: readStoredDate(row.estimatedEndDateTime, startDateTime),
        endDateTime: readStoredDate(row.endDateTime, startDateTime),
        routeId: row.routeId,
        incidentId: row.incidentId,
        comment: row.comment,
        sessionOnRowers: row.sessionOnRowers,
        rowerIds: row.sessionOnRowers.map((r) => r.rowerId).join(','),
      };
    });
  },

  /** Every finished session, whatever the dates; sent on the raw handle, so neither logged nor adapted. */
  async getTotalNumberOfSessions(): Promise<number> {
    const { db } = await getDatabase();
    const rows = await db.select<{ count: number }>(countSql);
    return rows[0]?.count ?? 0;
  },

  /** Deletes the session, then its rowers (normally already gone with it, by the cascade). */
  async removeSession(sessionId: string): Promise<void> {
    await runStatement('rejects', (qb) => qb.delete(DBSessions).where(eq(DBSessions.id, sessionId)));
    await runStatement('rejects', (qb) =>
      qb.delete(DBSessionOnRowers).where(eq(DBSessionOnRowers.sessionId, sessionId)),
    );
  },
};
