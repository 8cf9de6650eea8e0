// Logbook page and statistics benchmark at one and ten years of sessions, on a real SQLite file.
// Each statement is the one the UI builds; it runs in the sqlite3 shell (the host's engine work, plus a
// process start that is measured apart), then the UI's own counting runs on the rows.
// Run: node bench/logbook-queries.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer } from 'vite';
import { makeClub, makeSessions, median } from './logbook-data.mjs';

process.env.TZ ??= 'Europe/Paris';
const server = await createServer({
  configFile: 'vite.config.ts',
  server: { middlewareMode: true },
  appType: 'custom',
  logLevel: 'error',
});
const dir = mkdtempSync(join(tmpdir(), 'vantrel-bench-logbook-'));

const literal = (v) =>
  v === null || v === undefined ? 'NULL' : typeof v === 'number' ? String(v) : `'${String(v).replaceAll("'", "''")}'`;
const bind = (sql, params) => {
  let i = 0;
  return sql.replace(/\?/g, () => literal(params[i++]));
};
const run = (db, sql) => {
  const out = execFileSync('sqlite3', ['-json', db], { input: sql, encoding: 'utf8', maxBuffer: 1 << 30 });
  return out.trim() ? JSON.parse(out) : [];
};
const timed = (runs, fn) => {
  const samples = [];
  let result;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    result = fn();
    samples.push(performance.now() - t0);
  }
  return { ms: median(samples), result };
};

try {
  const migrations = await server.ssrLoadModule('/web/database/migrations.ts');
  const proxy = await server.ssrLoadModule('/web/database/proxy.ts');
  const repo = await server.ssrLoadModule('/web/database/session-history-repository.ts');
  const queries = await server.ssrLoadModule('/web/management/statistics/statistics-queries.ts');
  const figures = await server.ssrLoadModule('/web/management/statistics/statistics-figures.ts');
  const logbook = await server.ssrLoadModule('/web/logbook/logbook-session.ts');
  const qb = proxy.createQueryProxy({
    db: 'bench',
    execute: async () => ({ rowsAffected: 0, lastInsertId: 0 }),
    select: async () => [],
  });
  const club = makeClub();
  const lookups = {
    getRowersById: (ids) => club.rowers.filter((r) => ids.includes(r.id)),
    getBoatById: (id) => club.boats.find((b) => b.id === id),
    getRouteById: (id) => club.routes.find((r) => r.id === id),
  };
  const spawn = timed(9, () => run(':memory:', 'select 1;')).ms;
  const lines = [
    `process start of the sqlite3 shell, subtracted below: ${spawn.toFixed(1)} ms`,
    '',
    '| years | sessions | page 1 (ms) | last page (ms) | count (ms) | club figures (ms) | all boats (ms) | all rowers (ms) | one rower, 2 statements (ms) |',
    '|---|---|---|---|---|---|---|---|---|',
  ];
  for (const years of (process.env.BENCH_YEARS ?? '1,10').split(',').map(Number)) {
    const db = join(dir, `logbook-${years}.db`);
    const schema = migrations.migrations.map((m) => m.sql).join('\n');
    const sessions = makeSessions(years, club);
    const q = literal;
    let script = `${schema}\nBEGIN;\n`;
    for (const s of sessions) {
      script += `INSERT INTO session VALUES (${q(s.id)}, ${q(s.boatId)}, ${q(s.start)}, NULL, ${q(s.routeId)}, ${q(s.end)}, ${q(s.incidentId)}, ${q(s.comment)});\n`;
      for (const r of s.rowerIds.split(',')) script += `INSERT INTO session_rowers VALUES (${q(s.id)}, ${q(r)});\n`;
    }
    run(db, `${script}COMMIT;`);
    const select = (query) => {
      const { sql, params } = query.toSQL();
      return run(db, `PRAGMA foreign_keys = ON;\n${bind(sql, params)};`);
    };
    const minus = (ms) => Math.max(0, ms - spawn).toFixed(1);
    const pages = Math.ceil(sessions.length / 24);
    const page = (n) =>
      timed(7, () => {
        const rows = select(repo.sessionPageQuery(qb, { maxPageSize: 24, skip: (n - 1) * 24 }));
        return rows.map((r) =>
          logbook.toLogbookSession({ ...r, sessionId: r.id, rowerIds: '', startDateTime: new Date() }, lookups),
        );
      });
    const first = page(1);
    const last = page(pages);
    const count = timed(7, () => run(db, 'SELECT COUNT(*) as count FROM session;'));
    const clubFigures = timed(5, () => figures.summarize(select(queries.allSessionsQuery(qb))));
    const allBoats = timed(5, () =>
      figures.groupByDuration(select(queries.allSessionsQuery(qb)), 'boatId', (r) => r.boat_id),
    );
    const allRowers = timed(5, () =>
      figures.groupByDuration(select(queries.allRowerSessionsQuery(qb)), 'rowerId', (r) => r.rower_id),
    );
    const oneRower = timed(5, () => {
      const rows = select(queries.rowerSessionsQuery(qb, 'rower-1'));
      const partners = select(queries.partnersQuery(qb, 'rower-1'));
      return [
        figures.summarize(rows),
        figures.topUsage(rows.map((r) => r.boat_id)),
        figures.topUsage(partners.map((p) => p.rower_id)),
      ];
    });
    if (first.result.length !== 24 || clubFigures.result.count !== sessions.length)
      throw new Error('unexpected answers');
    lines.push(
      `| ${years} | ${sessions.length} | ${minus(first.ms)} | ${minus(last.ms)} | ${minus(count.ms)} | ${minus(clubFigures.ms)} | ` +
        `${minus(allBoats.ms)} | ${minus(allRowers.ms)} | ${Math.max(0, oneRower.ms - 2 * spawn).toFixed(1)} |`,
    );
  }
  console.log(lines.join('\n'));
} finally {
  await server.close();
  rmSync(dir, { recursive: true, force: true });
}
