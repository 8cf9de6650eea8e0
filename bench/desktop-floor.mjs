// The real window beside the floor (build/vantrel-webkit-floor: GTK 3 + WebKitGTK with nothing of ours), run
// alternately in one run under one Xvfb, each start on fresh XDG folders: cold start to the first painted page,
// memory of all processes idle on the first page (each page once, and PSS), the small command round trip, the
// large answer.
// Prints each figure's median over the rounds and its ratio to the floor.
// Usage: node bench/desktop-floor.mjs [BUILD_DIR] [ROUNDS] [FIGURES]   (FIGURES: start,memory,roundtrip)
// BENCH_BEFORE=DIR also runs the vantrel-probe and vantrel of an older build in DIR in the same rounds, so a
// change is read against the build before it on the same machine at the same moment. BENCH_FLOOR_HOPS=1,3 adds,
// to the round trips, the floor answering its commands after that many thread hops (FLOOR_ANSWER=hopN).
// BENCH_FIRST_PAGE=boathouse starts our windows on an onboarded club's Boathouse instead of the first-run page.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { processTree, sampleMemory } from './process-memory.mjs';
import { freshFolders, onboardedClub, reexecUnderXvfb, runProbe as runWindowProbe } from './window-run.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [buildArg = 'build', roundsArg = '7', figuresArg = 'start,memory,roundtrip'] = process.argv.slice(2);
const build = resolve(buildArg);
const rounds = Number(roundsArg);
const figures = new Set(figuresArg.split(','));
const IDLE_MS = Number(process.env.BENCH_IDLE_MS ?? 8000);

reexecUnderXvfb(import.meta.url);

const probe = (name) => join(here, 'desktop-probes', name);
// BENCH_LIKE_FOR_LIKE=1 gives the floor the engine choice the product makes for itself (painting on the CPU).
const floorEnv = process.env.BENCH_LIKE_FOR_LIKE ? { WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' } : {};
const programs = {
  floor: {
    exe: join(build, 'vantrel-webkit-floor'),
    env: floorEnv,
    probeVar: 'FLOOR_PROBE',
    paint: 'floor-paint.js',
    trip: 'floor-roundtrip.js',
  },
  vantrel: {
    exe: join(build, 'vantrel-probe'),
    idleExe: join(build, 'vantrel'),
    probeVar: 'VANTREL_TEST_PROBE',
    paint: 'vantrel-paint.js',
    trip: 'vantrel-roundtrip.js',
  },
};
const before = process.env.BENCH_BEFORE ? resolve(process.env.BENCH_BEFORE) : undefined;
if (before)
  programs.before = { ...programs.vantrel, exe: join(before, 'vantrel-probe'), idleExe: join(before, 'vantrel') };
const hops = (process.env.BENCH_FLOOR_HOPS ?? '').split(',').filter(Boolean).map(Number);
for (const n of hops)
  programs[`floor-hop${n}`] = { ...programs.floor, env: { ...floorEnv, FLOOR_ANSWER: `hop${n}` }, only: 'roundtrip' };
const sides = Object.keys(programs);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

// BENCH_FIRST_PAGE=boathouse: our windows start as an onboarded club does, on its Boathouse (a first start on the
// same folders stores the club and the flag, and closes); by default they start on the first-run page.
const boathouseStart = process.env.BENCH_FIRST_PAGE === 'boathouse';

/** Starts `exe` with one of the probes below; answers the probe's JSON and the time the process was started. */
async function runProbe(exe, probeVar, file, extraEnv = {}) {
  const { env, done } = freshFolders('vantrel-bench-desktop-', extraEnv);
  const source = readFileSync(probe('common.js'), 'utf8') + readFileSync(probe(file), 'utf8');
  try {
    if (boathouseStart && probeVar === 'VANTREL_TEST_PROBE')
      await runWindowProbe(exe, env, onboardedClub, { probeVar, timeoutMs: 180_000 });
    return await runWindowProbe(exe, env, source, { probeVar, timeoutMs: 180_000 });
  } finally {
    await done();
  }
}

// Idle means settled: from IDLE_MS on, a sample a second until the engine's script helper threads have ended
// (about 10 s after the page's last script work; they held about 3 MiB) and the last three samples lie within
// 1 MiB of each other, at most SETTLE_MAX_MS more. The same rule for every program.
const SETTLE_SAMPLES = 3;
const SETTLE_MAX_MS = Number(process.env.BENCH_SETTLE_MAX_MS ?? 40_000);
const settled = (samples) => {
  const last = samples.slice(-SETTLE_SAMPLES);
  const figures = last.map((x) => x.own ?? x.pss);
  return (
    last.length === SETTLE_SAMPLES &&
    last.every((x) => x.helpers === 0) &&
    Math.max(...figures) - Math.min(...figures) <= 1024
  );
};

/** Memory of the process and all below it once idle on its first page: medians of the settled samples (MiB). */
async function idleMemory(exe, extraEnv = {}, seedWith = undefined) {
  const { env, done } = freshFolders('vantrel-bench-desktop-', extraEnv);
  if (seedWith) await runWindowProbe(seedWith, env, onboardedClub, { timeoutMs: 180_000 });
  const child = spawn(exe, [], { env, stdio: 'ignore' });
  const started = Date.now();
  await sleep(IDLE_MS);
  const samples = [];
  while (!settled(samples) && Date.now() - started < IDLE_MS + SETTLE_MAX_MS) {
    samples.push(sampleMemory(processTree(child.pid)));
    await sleep(1000);
  }
  const idleFor = Date.now() - started;
  child.kill('SIGTERM');
  await new Promise((r) => (child.exitCode !== null ? r() : child.on('exit', r)));
  await done();
  const last = samples.slice(-SETTLE_SAMPLES);
  const mib = (kib) => (kib === undefined ? undefined : kib / 1024);
  const parts = (key) =>
    Object.fromEntries(Object.entries(last.at(-1).byName).map(([name, v]) => [name, Math.round(v[key] / 1024)]));
  return {
    own: mib(last[0].own === undefined ? undefined : median(last.map((x) => x.own))),
    pss: mib(median(last.map((x) => x.pss))),
    ownParts: last[0].own === undefined ? undefined : parts('own'),
    pssParts: parts('pss'),
    settledAt: settled(samples) ? idleFor : undefined,
  };
}

const results = Object.fromEntries(sides.map((w) => [w, {}]));
const push = (who, key, value) => (results[who][key] ??= []).push(value);

for (let round = 0; round < rounds; round++) {
  // Alternate who goes first, so a slow moment of the machine does not always fall on the same side.
  const order = round % 2 === 0 ? sides : [...sides].reverse();
  for (const w of order) {
    const p = programs[w];
    const has = (figure) => figures.has(figure) && (!p.only || p.only === figure);
    if (has('start')) {
      const { started, result } = await runProbe(p.exe, p.probeVar, p.paint, p.env);
      push(w, 'start', result.painted - started);
      push(w, 'toNavigation', result.navigationStart - started);
      push(w, 'toDocument', result.documentAnswered - result.navigationStart);
      push(w, 'toDomReady', result.domReady - result.documentAnswered);
      push(w, 'toLoaded', result.loaded - result.domReady);
      push(w, 'toPainted', result.painted - result.loaded);
      results[w].resources = result.resources;
    }
    if (has('memory')) {
      const seed = boathouseStart && p.probeVar === 'VANTREL_TEST_PROBE' ? p.exe : undefined;
      const memory = await idleMemory(p.idleExe ?? p.exe, p.env, seed);
      if (memory.own !== undefined) push(w, 'memory', memory.own);
      push(w, 'memoryPss', memory.pss);
      push(w, 'settledAt', memory.settledAt ?? NaN);
      results[w].parts = memory.ownParts;
      results[w].pssParts = memory.pssParts;
    }
    if (has('roundtrip')) {
      const { result } = await runProbe(p.exe, p.probeVar, p.trip, p.env);
      for (const [key, value] of Object.entries(result)) push(w, key, value);
    }
  }
  process.stderr.write(`round ${round + 1} of ${rounds} done, load ${loadavg()[0].toFixed(1)}\n`);
}

const m = (who, key) => (results[who][key] ? median(results[who][key]) : undefined);
const row = (label, unit, f, v, ratio = v / f) =>
  `| ${label} | ${f.toFixed(unit === 'MiB' || (unit === 'ms' && f > 100) ? 0 : 3)} ${unit} | ${v.toFixed(unit === 'MiB' || (unit === 'ms' && v > 100) ? 0 : 3)} ${unit} | ${ratio.toFixed(2)}× |`;
const lines = [
  `load average ${loadavg()
    .map((l) => l.toFixed(1))
    .join(
      ' ',
    )}; ${rounds} rounds, medians; our first page: ${boathouseStart ? 'the Boathouse' : 'the first-run page'}` +
    (process.env.BENCH_LIKE_FOR_LIKE ? '; the floor paints on the CPU too' : ''),
  '',
  '| figure | floor | Vantrel | ratio |',
  '|---|---|---|---|',
];
const withBefore = (label, unit, key) => {
  lines.push(row(label, unit, m('floor', key), m('vantrel', key)));
  if (before) lines.push(row(`${label}, the build before`, unit, m('floor', key), m('before', key)));
};
if (figures.has('start')) withBefore('cold start to the first painted page', 'ms', 'start');
if (figures.has('memory')) {
  if (m('floor', 'memory') !== undefined)
    withBefore('memory of all processes, idle on the first page (each page once)', 'MiB', 'memory');
  withBefore('memory of all processes, idle on the first page (PSS)', 'MiB', 'memoryPss');
}
if (figures.has('roundtrip')) {
  withBefore('small command round trip (SELECT 1, 500 in a row)', 'ms', 'small');
  for (const n of hops)
    lines.push(
      row(
        `the floor's command answered after ${n} thread hop${n > 1 ? 's' : ''}`,
        'ms',
        m('floor', 'small'),
        m(`floor-hop${n}`, 'small'),
      ),
    );
  lines.push(row('a command refused before any SQL', 'ms', m('floor', 'small'), m('vantrel', 'refused')));
  if (before)
    lines.push(
      row('a command refused before any SQL, the build before', 'ms', m('floor', 'small'), m('before', 'refused')),
    );
  lines.push(row('a plain asset fetch', 'ms', m('floor', 'asset'), m('vantrel', 'asset')));
  const perByte = (who, t, b) => m(who, t) / m(who, b);
  const large = (who, key, label) => {
    if (m(who, key) === undefined) return;
    lines.push(
      `| large answer (10,000 rows: floor ${(m('floor', 'largeBytes') / 1000).toFixed(0)} KB, Vantrel ${(m(who, 'largeBytes') / 1000).toFixed(0)} KB)${label} | ` +
        `${m('floor', 'large').toFixed(1)} ms | ${m(who, key).toFixed(1)} ms | ${(perByte(who, key, 'largeBytes') / perByte('floor', 'large', 'largeBytes')).toFixed(2)}× per byte |`,
    );
  };
  large('vantrel', 'large', '');
  if (before) large('before', 'large', ', the build before');
  large('vantrel', 'largeStored', ', the rows read from a table');
  if (before) large('before', 'largeStored', ', the rows read from a table, the build before');
  if (m('vantrel', 'largestAsset') !== undefined)
    lines.push(
      `| largest asset (${(m('vantrel', 'assetBytes') / 1000).toFixed(0)} KB), against the floor's large answer | ${m('floor', 'large').toFixed(1)} ms | ` +
        `${m('vantrel', 'largestAsset').toFixed(1)} ms | ${(perByte('vantrel', 'largestAsset', 'assetBytes') / perByte('floor', 'large', 'largeBytes')).toFixed(2)}× per byte |`,
    );
}
if (figures.has('start')) {
  const steps = (who) =>
    ['toNavigation', 'toDocument', 'toDomReady', 'toLoaded', 'toPainted'].map((k) => Math.round(m(who, k))).join(' + ');
  lines.push(
    '',
    'cold start by step (medians, ms): process start to navigation + document answered + DOM ready + load ended + two frames painted',
    `floor ${steps('floor')}; Vantrel ${steps('vantrel')}` + (before ? `; the build before ${steps('before')}` : ''),
    `slowest subresources of the last Vantrel start (ms from navigation): ${JSON.stringify(results.vantrel.resources)}`,
  );
}
if (figures.has('memory')) {
  const byProcess = (key) =>
    ['floor', 'vantrel', ...(before ? ['before'] : [])]
      .map(
        (who) =>
          `${who === 'vantrel' ? 'Vantrel' : who === 'before' ? 'the build before' : who} ${JSON.stringify(results[who][key])}`,
      )
      .join('; ');
  const settledAt = (who) =>
    results[who].settledAt.map((t) => (Number.isNaN(t) ? 'unsettled' : (t / 1000).toFixed(0))).join(', ');
  lines.push('');
  if (results.floor.parts) lines.push(`memory by process, each page once (last round, MiB): ${byProcess('parts')}`);
  lines.push(
    `memory by process, PSS (last round, MiB): ${byProcess('pssParts')}`,
    `settled after (s from process start, by round): floor ${settledAt('floor')}; Vantrel ${settledAt('vantrel')}` +
      (before ? `; the build before ${settledAt('before')}` : ''),
  );
}
console.log(lines.join('\n'));
