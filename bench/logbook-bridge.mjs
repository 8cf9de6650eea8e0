// The statistics and the logbook page in the real window (build/vantrel-probe under Xvfb), through the real
// bridge, on a logbook of one and ten years written beforehand into main.db. For each statistics view it splits
// the time into the bridge's share (the select: host, JSON, transfer, parse) and the page's (grouping, sorting).
// Run: node bench/logbook-bridge.mjs [BUILD_DIR] [RUNS]   (BENCH_YEARS=1,10 by default)
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { makeSessions } from './logbook-data.mjs';
import { freshFolders, reexecUnderXvfb, runProbe } from './window-run.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..');
const [buildArg = 'build', runsArg = '5'] = process.argv.slice(2);
const buildDir = resolve(buildArg);

reexecUnderXvfb(import.meta.url, { TZ: process.env.TZ ?? 'Europe/Paris' });

// The page's own modules, bundled for the probe: the statements as the views build them, and their counting.
const probeModules = `
import { getDatabase } from '@/database/database';
import { sessionHistoryRepository } from '@/database/session-history-repository';
import * as queries from '@/management/statistics/statistics-queries';
import * as figures from '@/management/statistics/statistics-figures';
import * as statistics from '@/management/statistics/statistics';
window.__benchLogbook = { getDatabase, sessionHistoryRepository, queries, figures, statistics };
`;

async function bundle() {
  const output = await build({
    configFile: false,
    root,
    logLevel: 'silent',
    resolve: { alias: { '@': join(root, 'web') } },
    define: { __APP_VERSION__: JSON.stringify('bench'), 'process.env.NODE_ENV': JSON.stringify('production') },
    plugins: [
      {
        name: 'bench-logbook',
        resolveId: (id) => (id.endsWith('virtual:bench-logbook') ? '\0bench-logbook' : undefined),
        load: (id) => (id === '\0bench-logbook' ? probeModules : undefined),
      },
    ],
    build: {
      write: false,
      lib: { entry: 'virtual:bench-logbook', formats: ['iife'], name: 'benchLogbook', fileName: 'bench' },
    },
  });
  return (Array.isArray(output) ? output[0] : output).output[0].code;
}

// Runs in the page once it has loaded: each figure RUNS times, medians in ms.
const probeBody = (runs) => `
const b = window.__benchLogbook;
console.log = () => {};
const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor((xs.length - 1) / 2)];
const { db, queryBuilder } = await b.getDatabase();
const split = async (build, count) => {
  const bridge = [], page = [];
  let rows = [];
  for (let i = 0; i < ${runs}; i++) {
    const { sql, params } = build(queryBuilder).toSQL();
    const t0 = performance.now();
    rows = await db.select(sql, params);
    const t1 = performance.now();
    count(rows);
    page.push(performance.now() - t1);
    bridge.push(t1 - t0);
  }
  return { rows: rows.length, bridge: median(bridge), page: median(page) };
};
const whole = async (run) => {
  const times = [];
  for (let i = 0; i < ${runs}; i++) { const t0 = performance.now(); await run(); times.push(performance.now() - t0); }
  return median(times);
};
const q = b.queries, f = b.figures, h = b.sessionHistoryRepository;
const total = await h.getTotalNumberOfSessions();
const pages = Math.ceil(total / 24);
const out = {
  sessions: total,
  page1: await whole(() => h.getSessions({ maxPageSize: 24, skip: 0 })),
  lastPage: await whole(() => h.getSessions({ maxPageSize: 24, skip: (pages - 1) * 24 })),
  count: await whole(() => h.getTotalNumberOfSessions()),
  club: await split(q.allSessionsQuery, (rows) => f.summarize(rows)),
  boats: await split(q.allSessionsQuery, (rows) => f.groupByDuration(rows, 'boatId', (r) => r.boat_id ?? '')),
  rowers: await split(q.allRowerSessionsQuery, (rows) => f.groupByDuration(rows, 'rowerId', (r) => r.rower_id)),
  allRowersView: await whole(() => b.statistics.getAllRowersStatistics()),
  oneRower: await whole(() => b.statistics.getRowerStatistics('rower-1')),
};
setTimeout(() => window.__VANTREL_IPC__.invoke('plugin:window|close', { label: 'main' }), 50);
return out;
`;

const literal = (v) => (v === null || v === undefined ? 'NULL' : `'${String(v).replaceAll("'", "''")}'`);

/** A main.db holding `years` of sessions, every migration of the page recorded as applied. */
async function writeLogbook(file, years) {
  const list = await loadMigrations();
  let script = 'CREATE TABLE migration (timestamp INTEGER PRIMARY KEY, appliedAt TEXT DEFAULT CURRENT_TIMESTAMP);\n';
  for (const m of list) script += `${m.sql}INSERT INTO migration (timestamp) VALUES (${m.timestamp});\n`;
  script += 'BEGIN;\n';
  for (const s of makeSessions(years)) {
    const est = s.estimatedEndDateTime ? s.end : null;
    script += `INSERT INTO session VALUES (${literal(s.id)}, ${literal(s.boatId)}, ${literal(s.start)}, ${literal(est)}, ${literal(s.routeId)}, ${literal(s.end)}, ${literal(s.incidentId)}, ${literal(s.comment)});\n`;
    for (const r of s.rowerIds.split(','))
      script += `INSERT INTO session_rowers VALUES (${literal(s.id)}, ${literal(r)});\n`;
  }
  const run = spawnSync('sqlite3', [file], { input: `${script}COMMIT;\n`, maxBuffer: 1 << 30 });
  if (run.status !== 0) throw new Error(String(run.stderr));
}

async function loadMigrations() {
  const { createServer } = await import('vite');
  const server = await createServer({
    configFile: join(root, 'vite.config.ts'),
    server: { middlewareMode: true },
    appType: 'custom',
    logLevel: 'error',
  });
  try {
    return (await server.ssrLoadModule('/web/database/migrations.ts')).migrations;
  } finally {
    await server.close();
  }
}

const code = await bundle();
const results = [];
for (const years of (process.env.BENCH_YEARS ?? '1,10').split(',').map(Number)) {
  const { dir, env, done } = freshFolders('vantrel-bench-bridge-');
  try {
    const config = join(dir, 'config', 'com.vantrel-app.app');
    mkdirSync(config, { recursive: true });
    await writeLogbook(join(config, 'main.db'), years);
    const { result } = await runProbe(join(buildDir, 'vantrel-probe'), env, `${code}\n${probeBody(Number(runsArg))}`, {
      stderr: 'inherit',
    });
    results.push({ years, ...result });
  } finally {
    await done();
  }
}

const ms = (x) => x.toFixed(1);
const lines = [
  `load average ${loadavg()
    .map((l) => l.toFixed(1))
    .join(' ')}; medians of ${runsArg} runs, in ms; "bridge + page" of each statistics view`,
  '',
  '| years | sessions | page 1 | last page | count | club figures | all boats | all rowers (rows) | all rowers, whole view | one rower |',
  '|---|---|---|---|---|---|---|---|---|---|',
];
for (const r of results)
  lines.push(
    `| ${r.years} | ${r.sessions} | ${ms(r.page1)} | ${ms(r.lastPage)} | ${ms(r.count)} | ${ms(r.club.bridge)} + ${ms(r.club.page)} | ` +
      `${ms(r.boats.bridge)} + ${ms(r.boats.page)} | ${ms(r.rowers.bridge)} + ${ms(r.rowers.page)} (${r.rowers.rows}) | ${ms(r.allRowersView)} | ${ms(r.oneRower)} |`,
  );
console.log(lines.join('\n'));
