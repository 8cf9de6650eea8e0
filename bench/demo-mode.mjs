// Demo mode benchmark: from the press of the demo button to its alert, in Chromium against the loopback test host.
// Run: BUILD_DIR=build node bench/demo-mode.mjs   (needs dist/ built into the test host; BENCH_RUNS, default 3)
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
const runs = Number(process.env.BENCH_RUNS ?? 3);
// A clock after 2024, so the whole year (6,823 sessions) is generated.
const now = new Date('2025-03-01T12:00:00.000Z');

function startHost(dataDir) {
  const child = spawn(join(buildDir, 'vantrel-testhost'), ['--port', '0', '--data', dataDir], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((ok, fail) => {
    let out = '';
    child.on('exit', (code) => fail(new Error(`test host exited with ${code}`)));
    child.stdout.setEncoding('utf8').on('data', (chunk) => {
      out += chunk;
      const url = /listening on (\S+)/.exec(out)?.[1];
      if (url) ok({ url, child });
    });
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const results = [];
try {
  for (let run = 0; run < runs; run++) {
    const dataDir = mkdtempSync(join(tmpdir(), 'vantrel-bench-demo-'));
    const { url, child } = await startHost(dataDir);
    try {
      const context = await browser.newContext({ timezoneId: 'Europe/Paris', locale: 'fr-FR' });
      const page = await context.newPage();
      await page.clock.setFixedTime(now);
      await page.goto(url);
      let firstCommandAt;
      let commands = 0;
      page.on('request', (request) => {
        if (!request.url().includes('ipc.localhost') || request.method() !== 'POST') return;
        commands++;
        firstCommandAt ??= performance.now();
      });
      const button = page.getByRole('button', { name: /mode démo/ });
      await button.waitFor();
      const pressedAt = performance.now();
      await button.click();
      await page.getByText('Le mot de passe admin du mode démo est').waitFor({ timeout: 600_000 });
      const doneAt = performance.now();
      const db = join(dataDir, 'config', 'com.vantrel-app.app', 'main.db');
      const count = Number(execFileSync('sqlite3', [db, 'select count(*) from session'], { encoding: 'utf8' }).trim());
      results.push({ generateMs: firstCommandAt - pressedAt, totalMs: doneAt - pressedAt, commands, count });
      console.error(`run ${run + 1}: ${count} sessions, ${commands} commands, ${(doneAt - pressedAt).toFixed(0)} ms`);
      await context.close();
    } finally {
      child.kill('SIGTERM');
      rmSync(dataDir, { recursive: true, force: true });
    }
  }
} finally {
  await browser.close();
}

const ms = (key) => median(results.map((r) => r[key])).toFixed(0);
console.log(
  '| sessions | host commands | generation, to the first command (ms) | press to alert (ms) | sessions per second |',
);
console.log('|---|---|---|---|---|');
const total = median(results.map((r) => r.totalMs));
console.log(
  `| ${results[0].count} | ${results[0].commands} | ${ms('generateMs')} | ${total.toFixed(0)} | ${((results[0].count * 1000) / total).toFixed(0)} |`,
);
console.log(`median of ${runs} runs, ${new Date().toISOString().slice(0, 10)}`);
