// The logbook's tables as the query builder sees them: sessions, their rowers, the demo's mark, the migrations.
// Describes the tables only; migrations.ts alone creates and changes them.
import { relations } from 'drizzle-orm';
import { index, integer, sqliteTable, text } from 'drizzle-orm/sqlite-core';

export const DBSessions = sqliteTable('session', {
  id: text('id').primaryKey().unique(),
  boatId: text('boat_id').notNull().default('NOT_FOUND'),
  startDateTime: text('start_date_time').notNull().default('NOT_FOUND'),
  estimatedEndDateTime: text('estimated_end_date_time'),
  routeId: text('route_id'),
  endDateTime: text('end_date_time'),
  incidentId: text('incident_id'),
  comment: text('comment'),
});

export const DBSessionOnRowers = sqliteTable(
  'session_rowers',
  {
    sessionId: text('session_id')
      .notNull()
      .references(() => DBSessions.id),
    rowerId: text('rower_id').notNull(),
  },
  (table) => [
    index('idx_session_rowers_rower_id').on(table.rowerId),
    index('idx_session_rowers_session_id').on(table.sessionId),
  ],
);

export const DBSessionsRelation = relations(DBSessions, ({ many }) => ({
  sessionOnRowers: many(DBSessionOnRowers),
}));

export const DBSessionOnRowersRelation = relations(DBSessionOnRowers, ({ one }) => ({
  session: one(DBSessions, { fields: [DBSessionOnRowers.sessionId], references: [DBSessions.id] }),
}));

/** The four entries the query builder is given; relational queries name a table by its entry. */
export const schema = { DBSessions, DBSessionOnRowers, DBSessionsRelation, DBSessionOnRowersRelation };

/** The boats of a demo whose year is being saved; empty once it finished (web/app/demo-logbook.ts). */
export const demoRun = sqliteTable('demo_run', {
  boatId: text('boat_id').primaryKey(),
});

/** The record of applied logbook migrations; only the raw handle reads and writes it. */
export const migration = sqliteTable('migration', {
  timestamp: integer('timestamp').primaryKey(),
  appliedAt: text('appliedAt'),
});

// Shorter names for the callers that build statements over the two tables.
export const session = DBSessions;
export const sessionRowers = DBSessionOnRowers;
