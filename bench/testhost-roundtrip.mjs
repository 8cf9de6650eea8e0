// Round trip of a small command and of a 10,000-row select from a page in Chromium, through the page's
// bridge and the loopback test host (the same dispatch and SQL service as the window).
// Run, after building vantrel-testhost: BUILD_DIR=build node bench/testhost-roundtrip.mjs
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchChromium, startTestHostProcess } from '../tests/testhost/start-testhost.mjs';

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
const fixture = resolve('tests/testhost/fixture');
const dir = mkdtempSync(join(tmpdir(), 'vantrel-bench-roundtrip-'));
const { host, url } = await startTestHostProcess(join(buildDir, 'vantrel-testhost'), dir, fixture);
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(url);
  const figures = await page.evaluate(async () => {
    const ipc = window.__VANTREL_IPC__;
    const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:main.db' });
    await ipc.invoke('plugin:sql|execute', {
      db,
      query:
        'CREATE TABLE rows(id INTEGER PRIMARY KEY, boat TEXT, start TEXT, minutes REAL); ' +
        'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) ' +
        "INSERT INTO rows(boat, start, minutes) SELECT 'boat-' || i, '2024-03-17T09:05', i * 1.5 FROM n",
      values: [],
    });
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const time = async (runs, fn) => {
      const samples = [];
      for (let i = 0; i < runs; i++) {
        const t0 = performance.now();
        await fn();
        samples.push(performance.now() - t0);
      }
      return median(samples);
    };
    await time(20, () => ipc.invoke('plugin:sql|select', { db, query: 'SELECT 1 AS one', values: [] }));
    const small = await time(200, () => ipc.invoke('plugin:sql|select', { db, query: 'SELECT 1 AS one', values: [] }));
    let rows = 0;
    const big = await time(15, async () => {
      rows = (await ipc.invoke('plugin:sql|select', { db, query: 'SELECT * FROM rows', values: [] })).length;
    });
    return { small, big, rows };
  });
  if (figures.rows !== 10000) throw new Error(`expected 10000 rows, got ${figures.rows}`);
  console.log(`small command round trip: median ${figures.small.toFixed(2)} ms over 200 runs`);
  console.log(`10,000-row select round trip: median ${figures.big.toFixed(1)} ms over 15 runs`);
} finally {
  await browser.close();
  host.kill('SIGTERM');
  await new Promise((done) => host.on('exit', done));
  rmSync(dir, { recursive: true, force: true });
}
