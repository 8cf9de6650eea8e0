// The logbook's own modules (opening, migrations, adapter, repositories) in Chromium against the real test host.
// The page gets the host's injected bridge; the app's bundle is held back and these modules are loaded instead.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { build, type Rollup } from 'vite';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { hostPaths, launchBrowser, queryMainDb, startTestHost, type TestHost } from './harness';

const root = resolve(__dirname, '../..');

// The modules under test, exposed to the page as they are bundled for it.
const probeSource = `
import { getDatabase } from '@/database/database';
import { migrations, runMigrations } from '@/database/migrations';
import { SessionDatabaseRepository } from '@/database/session-database-repository';
import { sessionHistoryRepository } from '@/database/session-history-repository';
import * as statistics from '@/management/statistics/statistics';
import { discardInterruptedDemo, markDemoSaving } from '@/app/demo-logbook';
import { deleteAllData } from '@/settings/delete-all-data';
window.__logbookProbe = {
  getDatabase,
  // The migration run of a build that knew only the first four.
  migrateWithFirstFour: async () => runMigrations((await getDatabase()).db, migrations.slice(0, 4)),
  saveSessions: (sessions) => new SessionDatabaseRepository().saveSessions(sessions),
  history: sessionHistoryRepository,
  // Every other use of the logbook that sends SQL, as the pages make it.
  everyOtherUse: async () => {
    const repository = new SessionDatabaseRepository();
    const prepared = repository.prepareSessions([{ id: 's-prepared', boatId: 'boat-2', startDateTime: new Date(2024, 2, 18, 9),
      endDateTime: new Date(2024, 2, 18, 10), rowerIds: ['r1'], comment: '' }]);
    const [writeError] = await repository.writePreparedSessions(prepared);
    const figures = [
      await repository.hasSession('s-prepared'),
      await statistics.getClubStatistics(),
      await statistics.getBoatStatistics('boat-1'),
      await statistics.getRowerStatistics('r1'),
      await statistics.getAllRowersStatistics(),
      await statistics.getAllBoatsStatistics(),
    ];
    // Committed before the discard reads it: the host may run two commands in flight in either order.
    await markDemoSaving(['boat-2']);
    await discardInterruptedDemo();
    const afterDiscard = await sessionHistoryRepository.getTotalNumberOfSessions();
    const deleted = await deleteAllData();
    return { writeError: writeError ?? null, found: figures[0], afterDiscard, deleted,
      afterDelete: await sessionHistoryRepository.getTotalNumberOfSessions() };
  },
};
`;

async function bundleProbe(): Promise<string> {
  const output = (await build({
    configFile: false,
    root,
    logLevel: 'silent',
    resolve: { alias: { '@': join(root, 'web') } },
    define: { __APP_VERSION__: JSON.stringify('test'), 'process.env.NODE_ENV': JSON.stringify('production') },
    plugins: [
      {
        name: 'logbook-probe',
        resolveId: (id) => (id.endsWith('virtual:logbook-probe') ? '\0logbook-probe' : undefined),
        load: (id) => (id === '\0logbook-probe' ? probeSource : undefined),
      },
    ],
    build: {
      write: false,
      minify: false,
      lib: { entry: 'virtual:logbook-probe', formats: ['iife'], name: 'logbookProbe', fileName: 'logbook-probe' },
    },
  })) as Rollup.RollupOutput[] | Rollup.RollupOutput;
  const first = Array.isArray(output) ? output[0] : output;
  return first.output[0].code;
}

let probe = '';
beforeAll(async () => {
  probe = await bundleProbe();
});

interface Opened {
  host: TestHost;
  context: BrowserContext;
  page: Page;
  console: string[];
}
const opened: Opened[] = [];
const dataDirs: string[] = [];

async function openPage(host: TestHost): Promise<Opened> {
  const browser = await launchBrowser();
  const context = await browser.newContext({ timezoneId: 'Europe/Paris', locale: 'fr-FR' });
  const page = await context.newPage();
  // The app's own bundle would open the logbook by itself: hold it back.
  await page.route('**/assets/*.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }));
  const lines: string[] = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(host.url);
  await page.addScriptTag({ content: probe });
  const entry = { host, context, page, console: lines };
  opened.push(entry);
  return entry;
}

async function start(prepare?: (dataDir: string) => void): Promise<Opened> {
  const dir = mkdtempSync(join(tmpdir(), 'vantrel-e2e-db-'));
  dataDirs.push(dir);
  prepare?.(dir);
  return openPage(await startTestHost(dir));
}

afterEach(async () => {
  for (const o of opened.splice(0)) {
    await o.context.close();
    await o.host.stop();
  }
});
afterAll(() => {
  for (const dir of dataDirs.splice(0)) rmSync(dir, { recursive: true, force: true });
});

type Probe = {
  everyOtherUse(): Promise<Record<string, unknown>>;
  getDatabase(): Promise<{
    db: {
      db: string;
      execute(q: string, v?: unknown[]): Promise<unknown>;
      select(q: string, v?: unknown[]): Promise<unknown[]>;
    };
  }>;
  migrateWithFirstFour(): Promise<void>;
  saveSessions(s: unknown[]): Promise<[unknown, unknown]>;
  history: {
    getSessions(q: unknown): Promise<Array<Record<string, unknown>>>;
    getTotalNumberOfSessions(): Promise<number>;
    removeSession(id: string): Promise<void>;
  };
};
declare global {
  interface Window {
    __logbookProbe: Probe;
  }
}

const openDatabase = (page: Page) =>
  page.evaluate(() =>
    window.__logbookProbe.getDatabase().then(
      (r) => r.db.db,
      (e) => `rejected: ${String(e)}`,
    ),
  );

const session = (id: string, start: string, rowerIds: string[], extra: Record<string, unknown> = {}) => ({
  id,
  boatId: 'boat-1',
  startDateTime: start,
  endDateTime: start,
  comment: 'RAS',
  rowerIds,
  ...extra,
});

/** Sessions given with local start texts; the page turns them into points in time. Answers the error's code or null. */
function save(page: Page, sessions: unknown[]) {
  return page.evaluate(
    (list) =>
      window.__logbookProbe
        .saveSessions(
          (list as Array<Record<string, string>>).map((s) => ({
            ...s,
            startDateTime: new Date(s.startDateTime),
            endDateTime: new Date(s.endDateTime),
          })),
        )
        .then(([error]) => (error ? (error as { code: string }).code : null)),
    sessions,
  );
}

const labels = [
  'Create session table',
  'Update session table',
  'Session rowers table',
  'Add indexes to improve performance on existing tables',
  'Add index on session start time',
  'Demo run mark table',
];

describe('the logbook on a new database', () => {
  it('loads main.db, applies every migration and leaves the schema with its keys and indexes', async () => {
    const { host, page, console: lines } = await start();
    expect(await openDatabase(page)).toBe('sqlite:main.db');
    expect(lines.filter((l) => /^(ℹ️|✅|⏩|❌)/u.test(l))).toEqual([
      'ℹ️ Loading database...',
      ...labels.map((l) => `✅ Migration "${l}" applied`),
      '✅ All migration applied',
    ]);

    const dir = host.dataDir;
    expect(queryMainDb(dir, 'SELECT timestamp FROM migration ORDER BY timestamp').map((r) => r.timestamp)).toEqual([
      1732188036770, 1732189377064, 1732189665154, 1732189896438, 1797427027653, 1797461452938,
    ]);
    expect(queryMainDb(dir, "SELECT name, type, pk FROM pragma_table_info('demo_run') ORDER BY cid")).toEqual([
      { name: 'boat_id', type: 'TEXT', pk: 1 },
    ]);
    expect(
      queryMainDb(dir, 'SELECT name, type, "notnull", dflt_value, pk FROM pragma_table_info(\'session\') ORDER BY cid'),
    ).toEqual([
      { name: 'id', type: 'TEXT', notnull: 0, dflt_value: null, pk: 1 },
      { name: 'boat_id', type: 'TEXT', notnull: 1, dflt_value: "'NOT_FOUND'", pk: 0 },
      { name: 'start_date_time', type: 'TEXT', notnull: 1, dflt_value: "'NOT_FOUND'", pk: 0 },
      { name: 'estimated_end_date_time', type: 'TEXT', notnull: 0, dflt_value: null, pk: 0 },
      { name: 'route_id', type: 'TEXT', notnull: 0, dflt_value: null, pk: 0 },
      { name: 'end_date_time', type: 'TEXT', notnull: 0, dflt_value: null, pk: 0 },
      { name: 'incident_id', type: 'TEXT', notnull: 0, dflt_value: null, pk: 0 },
      { name: 'comment', type: 'TEXT', notnull: 0, dflt_value: null, pk: 0 },
    ]);
    expect(
      queryMainDb(dir, 'SELECT name, "notnull", pk FROM pragma_table_info(\'session_rowers\') ORDER BY cid'),
    ).toEqual([
      { name: 'session_id', notnull: 1, pk: 1 },
      { name: 'rower_id', notnull: 1, pk: 2 },
    ]);
    expect(
      queryMainDb(dir, 'SELECT "table", "from", "to", on_delete FROM pragma_foreign_key_list(\'session_rowers\')'),
    ).toEqual([{ table: 'session', from: 'session_id', to: 'id', on_delete: 'CASCADE' }]);
    expect(
      queryMainDb(dir, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name").map(
        (r) => r.name,
      ),
    ).toEqual(['idx_session_rowers_rower_id', 'idx_session_rowers_session_id', 'idx_session_start_date_time']);
    // The host's own migration ran before the load answered.
    expect(
      queryMainDb(dir, 'SELECT version, description, success, length(checksum) AS size FROM _host_migrations'),
    ).toEqual([{ version: 1, description: 'create_initial_tables', success: 1, size: 48 }]);
    expect(queryMainDb(dir, 'SELECT count(*) AS n FROM users')).toEqual([{ n: 0 }]);
  });

  it('at the next start skips every migration', async () => {
    const first = await start();
    await openDatabase(first.page);
    const next = await openPage(first.host);
    expect(await openDatabase(next.page)).toBe('sqlite:main.db');
    expect(next.console.filter((l) => /^(ℹ️|✅|⏩)/u.test(l))).toEqual([
      'ℹ️ Loading database...',
      ...labels.map((l) => `⏩ Migration "${l}" has been skipped`),
      '✅ All migration applied',
    ]);
  });

  it('overlapping first uses load and migrate once', async () => {
    const { host, page, console: lines } = await start();
    const answers = await page.evaluate(() =>
      Promise.all([1, 2, 3].map(() => window.__logbookProbe.getDatabase().then((r) => r.db.db))),
    );
    expect(answers).toEqual(['sqlite:main.db', 'sqlite:main.db', 'sqlite:main.db']);
    expect(lines.filter((l) => l === 'ℹ️ Loading database...')).toHaveLength(1);
    expect(queryMainDb(host.dataDir, 'SELECT count(*) AS n FROM migration')).toEqual([{ n: 6 }]);
  });
});

/** A main.db as a build that knew only the first four migrations left it, holding one session. */
function fourMigrationDatabase(dir: string) {
  mkdirSync(hostPaths(dir).appConfig, { recursive: true });
  const script = [
    'CREATE TABLE migration (timestamp INTEGER PRIMARY KEY, appliedAt TEXT DEFAULT CURRENT_TIMESTAMP);',
    'CREATE TABLE session (id TEXT PRIMARY KEY);',
    "ALTER TABLE session ADD COLUMN boat_id TEXT NOT NULL DEFAULT 'NOT_FOUND';",
    "ALTER TABLE session ADD COLUMN start_date_time TEXT NOT NULL DEFAULT 'NOT_FOUND';",
    ...['estimated_end_date_time', 'route_id', 'end_date_time', 'incident_id', 'comment'].map(
      (column) => `ALTER TABLE session ADD COLUMN ${column} TEXT;`,
    ),
    'CREATE TABLE session_rowers (session_id TEXT NOT NULL, rower_id TEXT NOT NULL, PRIMARY KEY (session_id, rower_id),',
    '  FOREIGN KEY (session_id) REFERENCES session (id) ON DELETE CASCADE);',
    'CREATE INDEX idx_session_rowers_rower_id ON session_rowers (rower_id);',
    'CREATE INDEX idx_session_rowers_session_id ON session_rowers (session_id);',
    'INSERT INTO migration (timestamp) VALUES (1732188036770), (1732189377064), (1732189665154), (1732189896438);',
    "INSERT INTO session (id, boat_id, start_date_time, end_date_time) VALUES ('old', 'boat-1', '2023-05-01T09:00', '2023-05-01T10:00');",
    "INSERT INTO session_rowers VALUES ('old', 'r1');",
  ].join('\n');
  execFileSync('sqlite3', [hostPaths(dir).mainDb], { input: script });
}

/** How SQLite runs the page's ordering (the shell prints a plan as a tree, not as JSON). */
const pageQueryPlan = (dir: string) =>
  execFileSync(
    'sqlite3',
    [
      hostPaths(dir).mainDb,
      'EXPLAIN QUERY PLAN SELECT id FROM session ORDER BY start_date_time DESC LIMIT 24 OFFSET 48',
    ],
    {
      encoding: 'utf8',
    },
  );

describe('a database migrated by the first four', () => {
  it('gets the start-time index and the demo mark at the next start, keeps its sessions, and pages through the index', async () => {
    const { host, page, console: lines } = await start(fourMigrationDatabase);
    expect(pageQueryPlan(host.dataDir)).toContain('USE TEMP B-TREE FOR ORDER BY');
    expect(await openDatabase(page)).toBe('sqlite:main.db');
    expect(lines.filter((l) => /^(✅|⏩)/u.test(l))).toEqual([
      ...labels.slice(0, 4).map((l) => `⏩ Migration "${l}" has been skipped`),
      `✅ Migration "${labels[4]}" applied`,
      `✅ Migration "${labels[5]}" applied`,
      '✅ All migration applied',
    ]);
    expect(queryMainDb(host.dataDir, 'SELECT count(*) AS n FROM migration')).toEqual([{ n: 6 }]);
    expect(pageQueryPlan(host.dataDir)).toContain('idx_session_start_date_time');
    expect(pageQueryPlan(host.dataDir)).not.toContain('TEMP B-TREE');
    const rows = await page.evaluate(() =>
      window.__logbookProbe.history
        .getSessions({ maxPageSize: 24, skip: 0 })
        .then((list) => list.map((r) => [r.id, r.rowerIds])),
    );
    expect(rows).toEqual([['old', 'r1']]);
  });

  it('once upgraded, still opens with the migration run of the first four alone', async () => {
    const { page, console: lines } = await start(fourMigrationDatabase);
    await openDatabase(page);
    lines.length = 0;
    await expect(page.evaluate(() => window.__logbookProbe.migrateWithFirstFour())).resolves.toBeUndefined();
    expect(lines.filter((l) => /^(✅|⏩|❌)/u.test(l))).toEqual([
      ...labels.slice(0, 4).map((l) => `⏩ Migration "${l}" has been skipped`),
      '✅ All migration applied',
    ]);
    expect(await page.evaluate(() => window.__logbookProbe.history.getTotalNumberOfSessions())).toBe(1);
  });
});

describe('a database whose migration 2 stopped half way', () => {
  it('adds only the missing columns and opens', async () => {
    const { host, page } = await start((dir) => {
      mkdirSync(hostPaths(dir).appConfig, { recursive: true });
      execFileSync('sqlite3', [
        hostPaths(dir).mainDb,
        'CREATE TABLE migration (timestamp INTEGER PRIMARY KEY, appliedAt TEXT DEFAULT CURRENT_TIMESTAMP);' +
          'INSERT INTO migration (timestamp) VALUES (1732188036770);' +
          'CREATE TABLE session (id TEXT PRIMARY KEY);' +
          "ALTER TABLE session ADD COLUMN boat_id TEXT NOT NULL DEFAULT 'NOT_FOUND';" +
          "ALTER TABLE session ADD COLUMN start_date_time TEXT NOT NULL DEFAULT 'NOT_FOUND';",
      ]);
    });
    expect(await openDatabase(page)).toBe('sqlite:main.db');
    expect(
      queryMainDb(host.dataDir, "SELECT name FROM pragma_table_info('session') ORDER BY cid").map((r) => r.name),
    ).toEqual([
      'id',
      'boat_id',
      'start_date_time',
      'estimated_end_date_time',
      'route_id',
      'end_date_time',
      'incident_id',
      'comment',
    ]);
    expect(queryMainDb(host.dataDir, 'SELECT count(*) AS n FROM migration')).toEqual([{ n: 6 }]);
  });
});

describe('the sessions of the logbook', () => {
  it('are saved with their rowers, paged newest first within whole days, counted and removed', async () => {
    const { host, page } = await start();
    const dir = host.dataDir;
    const saved = await save(page, [
      session('s-early', '2024-03-17T00:00:00', ['r1']),
      session('s-late', '2024-03-17T23:59:30', ['r1', 'r2', 'r1']),
      session('s-next', '2024-03-18T00:00:00', []),
      session('s-before', '2024-03-16T23:59:00', ['r3'], { estimatedEndDateTime: undefined, routeId: 'route-1' }),
    ]);
    expect(saved).toBeNull();
    expect(
      queryMainDb(dir, 'SELECT id, start_date_time, route_id, estimated_end_date_time FROM session ORDER BY id'),
    ).toEqual([
      { id: 's-before', start_date_time: '2024-03-16T23:59', route_id: 'route-1', estimated_end_date_time: null },
      { id: 's-early', start_date_time: '2024-03-17T00:00', route_id: null, estimated_end_date_time: null },
      { id: 's-late', start_date_time: '2024-03-17T23:59', route_id: null, estimated_end_date_time: null },
      { id: 's-next', start_date_time: '2024-03-18T00:00', route_id: null, estimated_end_date_time: null },
    ]);
    // A rower named twice in one session is kept once.
    expect(
      queryMainDb(dir, "SELECT rower_id FROM session_rowers WHERE session_id = 's-late' ORDER BY rower_id").map(
        (r) => r.rower_id,
      ),
    ).toEqual(['r1', 'r2']);

    const page1 = await page.evaluate(() =>
      window.__logbookProbe.history
        .getSessions({ maxPageSize: 2, skip: 0 })
        .then((rows) => rows.map((r) => [r.id, r.rowerIds])),
    );
    expect(page1).toEqual([
      ['s-next', ''],
      ['s-late', expect.stringMatching(/^(r1,r2|r2,r1)$/)],
    ]);
    const page2 = await page.evaluate(() =>
      window.__logbookProbe.history.getSessions({ maxPageSize: 2, skip: 2 }).then((rows) => rows.map((r) => r.id)),
    );
    expect(page2).toEqual(['s-early', 's-before']);
    const day = await page.evaluate(() =>
      window.__logbookProbe.history
        .getSessions({
          fromDate: new Date(2024, 2, 17, 12),
          toDate: new Date(2024, 2, 17, 8),
          maxPageSize: 50,
          skip: 0,
        })
        .then((rows) => rows.map((r) => [r.id, (r.startDateTime as Date).toISOString()])),
    );
    expect(day).toEqual([
      ['s-late', '2024-03-17T22:59:00.000Z'],
      ['s-early', '2024-03-16T23:00:00.000Z'],
    ]);
    const skipOnly = await page.evaluate(() =>
      window.__logbookProbe.history.getSessions({ skip: 3 }).then((rows) => rows.map((r) => r.id)),
    );
    expect(skipOnly).toEqual(['s-before']);
    expect(await page.evaluate(() => window.__logbookProbe.history.getTotalNumberOfSessions())).toBe(4);

    await page.evaluate(() => window.__logbookProbe.history.removeSession('s-late'));
    expect(await page.evaluate(() => window.__logbookProbe.history.getTotalNumberOfSessions())).toBe(3);
    expect(queryMainDb(dir, "SELECT count(*) AS n FROM session_rowers WHERE session_id = 's-late'")).toEqual([
      { n: 0 },
    ]);
    await expect(page.evaluate(() => window.__logbookProbe.history.removeSession('nobody'))).resolves.toBeUndefined();
  });

  it('deleting a session row takes its rowers with it', async () => {
    const { host, page } = await start();
    await save(page, [session('s1', '2024-03-17T09:00:00', ['r1', 'r2'])]);
    await page.evaluate(async () => {
      const { db } = await window.__logbookProbe.getDatabase();
      await db.execute('DELETE FROM session WHERE id = $1', ['s1']);
    });
    expect(queryMainDb(host.dataDir, 'SELECT count(*) AS n FROM session_rowers')).toEqual([{ n: 0 }]);
  });

  it('refuses a session id already stored, with SQLite\u2019s code, and stores nothing of the call', async () => {
    const { host, page, console: lines } = await start();
    await save(page, [session('s1', '2024-03-17T09:00:00', ['r1'])]);
    const code = await save(page, [
      session('s2', '2024-03-17T10:00:00', ['r2']),
      session('s1', '2024-03-17T11:00:00', ['r3']),
    ]);
    expect(code).toBe('FAILED_TO_SAVE_SESSION');
    expect(lines).toContain('error returned from database: (code: 1555) UNIQUE constraint failed: session.id');
    expect(queryMainDb(host.dataDir, 'SELECT id FROM session').map((r) => r.id)).toEqual(['s1']);
    expect(queryMainDb(host.dataDir, 'SELECT rower_id FROM session_rowers').map((r) => r.rower_id)).toEqual(['r1']);
  });

  it('a session inserted without boat or start holds NOT_FOUND there', async () => {
    const { host, page } = await start();
    await page.evaluate(async () => {
      const { db } = await window.__logbookProbe.getDatabase();
      await db.execute('INSERT INTO session (id) VALUES ($1)', ['bare']);
    });
    expect(queryMainDb(host.dataDir, 'SELECT boat_id, start_date_time FROM session')).toEqual([
      { boat_id: 'NOT_FOUND', start_date_time: 'NOT_FOUND' },
    ]);
  });
});

// The host's connections are hardened (no tokenizer pointers, extensions, other databases or schema writes):
// every statement the interface sends must still run there. The modules that send SQL are found in web/, so a
// new one fails this test until it is run here too.
describe('every statement the interface sends', () => {
  const covered = [
    'database/database.ts',
    'database/proxy.ts', // the adapter every query-builder use below goes through
    'database/raw-database.ts',
    'database/session-database-repository.ts',
    'database/session-history-repository.ts',
    'database/statement.ts', // the seam the repositories, statistics and settings run their statements through
    'management/statistics/statistics.ts',
    'app/demo-logbook.ts',
    'settings/delete-all-data.ts',
  ];

  function modulesSendingSql(dir = join(root, 'web'), found: string[] = []): string[] {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) {
        if (name !== 'testing') modulesSendingSql(path, found);
      } else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name)) {
        const text = readFileSync(path, 'utf8');
        if (text.startsWith('// Test-only')) continue;
        if (/\b(getDatabase|loadDatabase|createQueryProxy|runStatement)\(|'plugin:sql\|/.test(text))
          found.push(path.slice(join(root, 'web').length + 1));
      }
    }
    return found.sort();
  }

  it('is found in the modules this test runs', () => {
    expect(modulesSendingSql()).toEqual([...covered].sort());
  });

  it('runs through the hardened connection of the test host, each answered without a refusal', async () => {
    const { page } = await start();
    const sent: Array<{ query: string; status: number; body: string }> = [];
    page.on('response', async (response) => {
      const request = response.request();
      if (!/plugin%3Asql%7C(execute|select)/.test(request.url()) || request.method() !== 'POST') return;
      const query = String((JSON.parse(request.postData() ?? '{}') as { query?: string }).query);
      // Read at once: the page may close before a late handler gets to its body.
      const body = await response.text().catch(() => '(closed)');
      sent.push({ query, status: response.status(), body });
    });
    expect(await openDatabase(page)).toBe('sqlite:main.db');
    expect(
      await save(page, [session('s1', '2024-03-17T09:00:00', ['r1', 'r2']), session('s2', '2024-03-18T09:00:00', [])]),
    ).toBeNull();
    const listed = await page.evaluate(async () => {
      const h = window.__logbookProbe.history;
      const pageOne = await h.getSessions({ maxPageSize: 1, skip: 0 });
      const range = await h.getSessions({
        fromDate: new Date(2024, 2, 17),
        toDate: new Date(2024, 2, 18),
        maxPageSize: 50,
        skip: 0,
      });
      await h.removeSession('s2');
      return [pageOne.length, range.length, await h.getTotalNumberOfSessions()];
    });
    expect(listed).toEqual([1, 2, 1]);
    expect(await page.evaluate(() => window.__logbookProbe.everyOtherUse())).toEqual({
      writeError: null,
      found: true,
      afterDiscard: 1,
      deleted: true,
      afterDelete: 0,
    });
    await expect.poll(() => sent.length, { timeout: 10_000 }).toBeGreaterThan(20);
    expect(sent.filter((s) => s.status !== 200)).toEqual([]);
  });
});
