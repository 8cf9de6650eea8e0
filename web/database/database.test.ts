import type { MockInstance } from 'vitest';
import { toast } from '@/shell/toast';
import { getDatabase, resetDatabaseForTests } from './database';
import { bootstrapSql, migrations, runMigrations, type Migration } from './migrations';
import { loadDatabase } from './raw-database';
import { fail, installFakeBridge, sql, type FakeBridge } from './testing/fake-bridge';

vi.mock('@/shell/toast', () => ({ toast: { success: vi.fn(), warning: vi.fn(), error: vi.fn() } }));

const timestamps = migrations.map((m) => m.timestamp);
const labels = migrations.map((m) => m.label);

type Spy = MockInstance<(...args: unknown[]) => void>;
let bridge: FakeBridge;
let log: Spy;
let errors: Spy;

beforeEach(() => {
  resetDatabaseForTests();
  bridge = installFakeBridge();
  log = vi.spyOn(console, 'log').mockImplementation(() => {});
  errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.mocked(toast.error).mockClear();
});

afterEach(() => {
  bridge.remove();
  vi.restoreAllMocks();
});

const logLines = () => log.mock.calls.map((c) => c.join(' '));

/** Makes the migration table answer a row for these timestamps. */
function recorded(...applied: number[]) {
  bridge.on(sql('select', 'FROM migration WHERE'), (call) =>
    applied.includes((call.args.values as number[])[0])
      ? [{ timestamp: (call.args.values as number[])[0], appliedAt: 'x' }]
      : [],
  );
}

/** Makes the session table report these columns. */
function sessionColumns(...names: string[]) {
  bridge.on(sql('select', 'pragma_table_info'), () => names.map((name) => ({ name })));
}

describe('the migration texts', () => {
  it('lay every text out between two comment lines', () => {
    expect(bootstrapSql).toBe(
      '\n---\nCREATE TABLE IF NOT EXISTS migration (\n  timestamp INTEGER PRIMARY KEY,\n  appliedAt TEXT DEFAULT CURRENT_TIMESTAMP\n);\n---\n',
    );
    for (const m of migrations) expect(m.sql).toMatch(/^\n---\n[\s\S]+\n---\n$/);
  });

  it('are the four first migrations, unchanged, then the start-time index and the demo mark, in timestamp order', () => {
    expect(labels).toEqual([
      'Create session table',
      'Update session table',
      'Session rowers table',
      'Add indexes to improve performance on existing tables',
      'Add index on session start time',
      'Demo run mark table',
    ]);
    expect(timestamps).toEqual([
      1732188036770, 1732189377064, 1732189665154, 1732189896438, 1797427027653, 1797461452938,
    ]);
    expect(migrations[0].sql).toBe('\n---\nCREATE TABLE IF NOT EXISTS session (id TEXT PRIMARY KEY);\n---\n');
    expect(migrations[1].sql.split('\n').filter((l) => l.startsWith('ALTER TABLE session ADD COLUMN'))).toHaveLength(7);
    expect(migrations[3].sql).toBe(
      '\n---\nCREATE INDEX IF NOT EXISTS idx_session_rowers_rower_id ON session_rowers (rower_id);\n' +
        'CREATE INDEX IF NOT EXISTS idx_session_rowers_session_id ON session_rowers (session_id);\n---\n',
    );
    expect(migrations[4].sql).toBe(
      '\n---\nCREATE INDEX IF NOT EXISTS idx_session_start_date_time ON session (start_date_time);\n---\n',
    );
    expect(migrations[5].sql).toBe('\n---\nCREATE TABLE IF NOT EXISTS demo_run (boat_id TEXT PRIMARY KEY);\n---\n');
  });
});

describe('getDatabase', () => {
  it('on a new database loads main.db, creates the record table and applies every migration in order', async () => {
    sessionColumns('id');
    const result = await getDatabase();
    expect(result.db.db).toBe('sqlite:main.db');
    expect(bridge.calls[0]).toEqual({ cmd: 'plugin:sql|load', args: { db: 'sqlite:main.db' }, headers: undefined });
    const sent = bridge.calls.slice(1).map((c) => [c.cmd.replace('plugin:sql|', ''), c.args.query, c.args.values]);
    const expected: unknown[] = [['execute', bootstrapSql, []]];
    for (const m of migrations) {
      expected.push(['select', 'SELECT * FROM migration WHERE timestamp = $1', [m.timestamp]]);
      if (m.timestamp === timestamps[1]) expected.push(['select', "SELECT name FROM pragma_table_info('session')", []]);
      expected.push(['execute', m.sql, []]);
      expected.push(['execute', 'INSERT INTO migration (timestamp) VALUES ($1)', [m.timestamp]]);
    }
    expect(sent).toEqual(expected);
    expect(logLines()).toEqual([
      'ℹ️ Loading database...',
      ...labels.map((l) => `✅ Migration "${l}" applied`),
      '✅ All migration applied',
    ]);
    for (const c of bridge.calls) expect(c.args).not.toHaveProperty('values', undefined);
  });

  it('on a migrated database skips them all', async () => {
    recorded(...timestamps);
    await getDatabase();
    expect(logLines()).toEqual([
      'ℹ️ Loading database...',
      ...labels.map((l) => `⏩ Migration "${l}" has been skipped`),
      '✅ All migration applied',
    ]);
    expect(bridge.queries().filter((q) => q.includes('ALTER') || q.includes('INSERT'))).toEqual([]);
  });

  it('on a database migrated by the first four applies only the start-time index and the demo mark', async () => {
    recorded(...timestamps.slice(0, 4));
    await getDatabase();
    expect(logLines().slice(1)).toEqual([
      ...labels.slice(0, 4).map((l) => `⏩ Migration "${l}" has been skipped`),
      `✅ Migration "${labels[4]}" applied`,
      `✅ Migration "${labels[5]}" applied`,
      '✅ All migration applied',
    ]);
    expect(
      bridge
        .queries()
        .filter(
          (q) =>
            q.includes('CREATE INDEX') || q.includes('CREATE TABLE IF NOT EXISTS demo_run') || q.startsWith('INSERT'),
        ),
    ).toEqual([
      migrations[4].sql,
      'INSERT INTO migration (timestamp) VALUES ($1)',
      migrations[5].sql,
      'INSERT INTO migration (timestamp) VALUES ($1)',
    ]);
  });

  it('applies only the migrations the record table does not hold', async () => {
    recorded(timestamps[0], timestamps[1]);
    await getDatabase();
    expect(logLines().slice(1, 5)).toEqual([
      `⏩ Migration "${labels[0]}" has been skipped`,
      `⏩ Migration "${labels[1]}" has been skipped`,
      `✅ Migration "${labels[2]}" applied`,
      `✅ Migration "${labels[3]}" applied`,
    ]);
  });

  it('a second use sends nothing and writes nothing, but makes a new query builder', async () => {
    const first = await getDatabase();
    const sentBefore = bridge.calls.length;
    const linesBefore = log.mock.calls.length;
    const second = await getDatabase();
    expect(bridge.calls).toHaveLength(sentBefore);
    expect(log.mock.calls).toHaveLength(linesBefore);
    expect(second.db).toBe(first.db);
    expect(second.queryBuilder).not.toBe(first.queryBuilder);
    expect(second.queryBuilder).toBe(second.queryBuilder);
  });

  it('uses that overlap the first opening share it: one load, the migrations once', async () => {
    const results = await Promise.all([getDatabase(), getDatabase(), getDatabase()]);
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:sql|load')).toHaveLength(1);
    expect(bridge.queries().filter((q) => q === bootstrapSql)).toHaveLength(1);
    expect(new Set(results.map((r) => r.db)).size).toBe(1);
  });

  it('a use that starts while the migrations run waits for them', async () => {
    let release!: () => void;
    const gate = new Promise<void>((done) => (release = done));
    bridge.on(sql('execute', 'CREATE TABLE IF NOT EXISTS migration'), async () => {
      await gate;
      return [0, 0];
    });
    const first = getDatabase();
    await vi.waitFor(() => expect(bridge.queries()).toContain(bootstrapSql));
    let secondDone = false;
    const second = getDatabase().then(() => (secondDone = true));
    await Promise.resolve();
    expect(secondDone).toBe(false);
    release();
    await Promise.all([first, second]);
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:sql|load')).toHaveLength(1);
  });

  it('after a failed load shows the toast, rejects with the host text, and loads again at the next use', async () => {
    bridge.on((c) => c.cmd === 'plugin:sql|load', fail('invalid connection url: x'), 1);
    await expect(getDatabase()).rejects.toBe('invalid connection url: x');
    expect(toast.error).toHaveBeenCalledWith('Failed to load database');
    await expect(getDatabase()).resolves.toBeDefined();
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:sql|load')).toHaveLength(2);
  });

  it('each use that fails with an opening shows its own toast', async () => {
    bridge.on((c) => c.cmd === 'plugin:sql|load', fail('no'), 1);
    const outcomes = await Promise.allSettled([getDatabase(), getDatabase()]);
    expect(outcomes.map((o) => o.status)).toEqual(['rejected', 'rejected']);
    expect(toast.error).toHaveBeenCalledTimes(2);
  });

  it('after a failed migration keeps the handle: later uses migrate nothing and succeed', async () => {
    const text = 'error returned from database: (code: 1) duplicate column name: boat_id';
    bridge.on(sql('execute', 'ALTER TABLE'), fail(text), 1);
    await expect(getDatabase()).rejects.toBe(text);
    expect(errors.mock.calls.map((c) => c.join(' '))).toContain(`❌${text}`);
    expect(toast.error).toHaveBeenCalledWith('Failed to load database');
    // The migrations after the failing one were not tried.
    expect(bridge.queries().some((q) => q.includes('session_rowers'))).toBe(false);
    const sent = bridge.calls.length;
    await expect(getDatabase()).resolves.toBeDefined();
    expect(bridge.calls).toHaveLength(sent);
  });
});

describe('migration 2 on a session table that already has some of its columns', () => {
  it.each([
    [['id'], 7],
    [['id', 'boat_id', 'start_date_time'], 5],
    [['id', 'boat_id', 'start_date_time', 'estimated_end_date_time', 'route_id', 'end_date_time', 'incident_id'], 1],
  ])('with the columns %j adds the %i missing ones', async (present, missing) => {
    sessionColumns(...present);
    await getDatabase();
    const text = bridge.queries().find((q) => q.includes('ALTER TABLE'))!;
    const alters = text.split('\n').filter((l) => l.startsWith('ALTER TABLE'));
    expect(alters).toHaveLength(missing);
    for (const column of present) expect(text).not.toContain(`ADD COLUMN ${column} `);
    if (missing === 7) expect(text).toBe(migrations[1].sql);
    expect(text).toMatch(/^\n---\n[\s\S]+\n---\n$/);
  });

  it('with every column present sends no alteration and records the migration', async () => {
    sessionColumns(
      'id',
      'boat_id',
      'start_date_time',
      'estimated_end_date_time',
      'route_id',
      'end_date_time',
      'incident_id',
      'comment',
    );
    await getDatabase();
    expect(bridge.queries().some((q) => q.includes('ALTER TABLE'))).toBe(false);
    expect(
      bridge.calls.some(
        (c) =>
          c.args.query === 'INSERT INTO migration (timestamp) VALUES ($1)' &&
          (c.args.values as number[])[0] === timestamps[1],
      ),
    ).toBe(true);
  });
});

describe('runMigrations', () => {
  it('applies in timestamp order whatever the order of the list', async () => {
    const db = await loadDatabase('sqlite:main.db');
    const list: Migration[] = [
      { label: 'c', timestamp: 30, sql: 'C' },
      { label: 'a', timestamp: 10, sql: 'A' },
      { label: 'b', timestamp: 20, sql: 'B' },
    ];
    await runMigrations(db, list);
    expect(bridge.queries().filter((q) => q.length === 1)).toEqual(['A', 'B', 'C']);
  });

  it('stops at the failing record and rejects with it', async () => {
    const db = await loadDatabase('sqlite:main.db');
    bridge.on(sql('execute', 'INSERT INTO migration'), fail('disk full'), 1);
    await expect(
      runMigrations(db, [
        { label: 'a', timestamp: 1, sql: 'A' },
        { label: 'b', timestamp: 2, sql: 'B' },
      ]),
    ).rejects.toBe('disk full');
    expect(bridge.queries()).not.toContain('B');
    expect(errors).toHaveBeenCalledWith('❌disk full');
  });
});
