// The logbook's own migrations, recorded by timestamp in table `migration`, applied in timestamp order.
// Each text is one execute; the host commits each statement on its own, so a migration and its record are apart.
import { getErrorMessage } from '@/model/errors';
import type { RawDatabase } from './raw-database';

export interface Migration {
  label: string;
  timestamp: number;
  sql: string;
  /**
   * The text to send instead of `sql` on this database, or null to send nothing (the migration is then only
   * recorded). Lets a migration whose statements cannot run twice finish an earlier partial run.
   */
  sqlFor?: (db: RawDatabase) => Promise<string | null>;
}

/** Every text has this layout: a line break, "---", the statement lines, "---", a line break. */
const layout = (lines: readonly string[]) => `\n---\n${lines.join('\n')}\n---\n`;

export const bootstrapSql = layout([
  'CREATE TABLE IF NOT EXISTS migration (',
  '  timestamp INTEGER PRIMARY KEY,',
  '  appliedAt TEXT DEFAULT CURRENT_TIMESTAMP',
  ');',
]);

const sessionColumns: ReadonlyArray<readonly [column: string, statement: string]> = [
  ['boat_id', "ALTER TABLE session ADD COLUMN boat_id TEXT NOT NULL DEFAULT 'NOT_FOUND';"],
  ['start_date_time', "ALTER TABLE session ADD COLUMN start_date_time TEXT NOT NULL DEFAULT 'NOT_FOUND';"],
  ['estimated_end_date_time', 'ALTER TABLE session ADD COLUMN estimated_end_date_time TEXT;'],
  ['route_id', 'ALTER TABLE session ADD COLUMN route_id TEXT;'],
  ['end_date_time', 'ALTER TABLE session ADD COLUMN end_date_time TEXT;'],
  ['incident_id', 'ALTER TABLE session ADD COLUMN incident_id TEXT;'],
  ['comment', 'ALTER TABLE session ADD COLUMN comment TEXT;'],
];

const updateSessionSql = layout(sessionColumns.map(([, statement]) => statement));

/**
 * An ALTER TABLE ... ADD COLUMN fails once its column exists, so a run cut short after some columns would fail
 * at every later start. Only the missing columns are added; a table without any of them gets the whole text.
 */
async function missingSessionColumns(db: RawDatabase): Promise<string | null> {
  const existing = new Set(
    (await db.select<{ name: string }>("SELECT name FROM pragma_table_info('session')")).map((row) => row.name),
  );
  const missing = sessionColumns.filter(([column]) => !existing.has(column));
  if (missing.length === sessionColumns.length) return updateSessionSql;
  if (missing.length === 0) return null;
  return layout(missing.map(([, statement]) => statement));
}

export const migrations: Migration[] = [
  {
    label: 'Create session table',
    timestamp: 1732188036770,
    sql: layout(['CREATE TABLE IF NOT EXISTS session (id TEXT PRIMARY KEY);']),
  },
  {
    label: 'Update session table',
    timestamp: 1732189377064,
    sql: updateSessionSql,
    sqlFor: missingSessionColumns,
  },
  {
    label: 'Session rowers table',
    timestamp: 1732189665154,
    sql: layout([
      'CREATE TABLE IF NOT EXISTS session_rowers (',
      '  session_id TEXT NOT NULL, -- UUID of the session',
      '  rower_id TEXT NOT NULL,  -- UUID of the rower',
      '  PRIMARY KEY (session_id, rower_id), -- Composite primary key',
      '  FOREIGN KEY (session_id) REFERENCES session (id) ON DELETE CASCADE',
      ');',
    ]),
  },
  {
    label: 'Add indexes to improve performance on existing tables',
    timestamp: 1732189896438,
    sql: layout([
      'CREATE INDEX IF NOT EXISTS idx_session_rowers_rower_id ON session_rowers (rower_id);',
      'CREATE INDEX IF NOT EXISTS idx_session_rowers_session_id ON session_rowers (session_id);',
    ]),
  },
  {
    // The logbook pages newest start first: without this index every page sorts the whole table.
    label: 'Add index on session start time',
    timestamp: 1797427027653,
    sql: layout(['CREATE INDEX IF NOT EXISTS idx_session_start_date_time ON session (start_date_time);']),
  },
  {
    // The boats of a demo that is saving its year: committed before its first sessions, so a demo killed at any
    // moment leaves its mark beside what it saved, and the next first run takes both out.
    label: 'Demo run mark table',
    timestamp: 1797461452938,
    sql: layout(['CREATE TABLE IF NOT EXISTS demo_run (boat_id TEXT PRIMARY KEY);']),
  },
];

/** Applies, in timestamp order, the migrations that `migration` does not record. Rejects with the first failure. */
export async function runMigrations(db: RawDatabase, list: readonly Migration[] = migrations): Promise<void> {
  try {
    await db.execute(bootstrapSql);
    const ordered = [...list].sort((a, b) => a.timestamp - b.timestamp);
    for (const m of ordered) {
      const recorded = await db.select('SELECT * FROM migration WHERE timestamp = $1', [m.timestamp]);
      if (recorded.length > 0) {
        console.log(`⏩ Migration "${m.label}" has been skipped`);
        continue;
      }
      const text = m.sqlFor ? await m.sqlFor(db) : m.sql;
      if (text !== null) await db.execute(text);
      await db.execute('INSERT INTO migration (timestamp) VALUES ($1)', [m.timestamp]);
      console.log(`✅ Migration "${m.label}" applied`);
    }
    console.log('✅ All migration applied');
  } catch (failure) {
    console.error(`❌${getErrorMessage(failure)}`);
    throw failure;
  }
}
