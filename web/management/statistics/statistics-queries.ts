// The selects behind the statistics, built with the query builder; no grouping or ordering in SQL.
// Pure builders (checkable with .toSQL()); statistics.ts runs them through web/database and does the counting.
import { and, eq, inArray, not } from 'drizzle-orm';
import { alias } from 'drizzle-orm/sqlite-core';
import type { QueryBuilder } from '@/database/proxy';
import { session, sessionRowers } from '@/database/schema';

/** Every finished session. */
export const allSessionsQuery = (qb: QueryBuilder) => qb.select().from(session);

/** The sessions of one boat. */
export const boatSessionsQuery = (qb: QueryBuilder, boatId: string) =>
  qb.select().from(session).where(eq(session.boatId, boatId));

/** Every (rower, session) pair with its session, or without one when the session is gone. */
export const allRowerSessionsQuery = (qb: QueryBuilder) =>
  qb.select().from(sessionRowers).leftJoin(session, eq(session.id, sessionRowers.sessionId));

/** One rower's (rower, session) pairs with their sessions. */
export const rowerSessionsQuery = (qb: QueryBuilder, rowerId: string) =>
  allRowerSessionsQuery(qb).where(eq(sessionRowers.rowerId, rowerId));

/**
 * The other rowers of one rower's sessions. The sessions are named by a sub-select rather than
 * a list of ids, so a long history never runs into the engine's limit on bound parameters.
 */
export const partnersQuery = (qb: QueryBuilder, rowerId: string) => {
  const own = alias(sessionRowers, 'own_sessions');
  const ownSessionIds = qb
    .select({ id: session.id })
    .from(session)
    .innerJoin(own, eq(own.sessionId, session.id))
    .where(eq(own.rowerId, rowerId));
  return qb
    .select({ sessionId: sessionRowers.sessionId, rowerId: sessionRowers.rowerId })
    .from(sessionRowers)
    .where(and(inArray(sessionRowers.sessionId, ownSessionIds), not(eq(sessionRowers.rowerId, rowerId))));
};
