// What the busy look costs while it shows, in the real window under Xvfb: the first-run page's demo button is given
// its busy classes (the stripes of `dashed-primary`, disabled at half opacity) and taken back, block after block in
// one window, and each block times small commands over the bridge and counts the page's frames. The window's
// processes' CPU time is read from /proc over each block.
// Run: BUILD_DIR=build BENCH_RUNS=3 node bench/busy-look.mjs   (needs the `vantrel-probe` target built)
// BENCH_LOOK=layer gives the busy button a compositing layer of its own (profiling only).
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { appearSource, freshFolders, reexecUnderXvfb, runProbe } from './window-run.mjs';

reexecUnderXvfb(import.meta.url);

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
const runs = Number(process.env.BENCH_RUNS ?? 3);
const blocks = Number(process.env.BENCH_BLOCKS ?? 4);
const layer = process.env.BENCH_LOOK === 'layer' ? `button.style.willChange = busy ? 'transform' : '';` : '';

const probe = `
  ${appearSource}
  const find = () => [...document.querySelectorAll('button')].find((b) => b.textContent.includes('mode démo'));
  await appear(() => find() !== undefined);
  const button = find();
  const ipc = window.__VANTREL_IPC__;
  const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:main.db' });
  const wait = (ms) => new Promise((done) => setTimeout(done, ms));
  const look = (busy) => {
    button.disabled = busy;
    button.classList.toggle('dashed-primary', busy);
    ${layer}
  };
  const results = [];
  for (let block = 0; block < ${blocks}; block++) {
    for (const busy of block % 2 ? [false, true] : [true, false]) {
      look(busy);
      await wait(300);
      // Frames counted apart, before the commands: a frame callback of our own would keep the page painting.
      let frames = 0;
      const counted = performance.now();
      await new Promise((done) => {
        const count = () => (++frames, performance.now() - counted < 1000 ? requestAnimationFrame(count) : done());
        requestAnimationFrame(count);
      });
      const fps = (1000 * frames) / (performance.now() - counted);
      await wait(100);
      const from = Date.now();
      const started = performance.now();
      const times = [];
      for (let i = 0; i < 300; i++) {
        const t0 = performance.now();
        await ipc.invoke('plugin:sql|select', { db, query: 'SELECT 1', values: [] });
        times.push(performance.now() - t0);
      }
      const ms = performance.now() - started;
      times.sort((a, b) => a - b);
      results.push({ busy, from, to: Date.now(), median: times[150], mean: ms / 300, fps });
    }
  }
  look(false);
  setTimeout(() => ipc.invoke('plugin:window|close', { label: 'main' }), 50);
  return results;
`;

const ticksPerMs = 100 / 1000; // USER_HZ
/** The summed user and system time (ticks) of `pid` and every process below it. */
function treeTicks(pid) {
  const all = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      all.set(Number(entry), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  let sum = 0;
  const walk = (p) => {
    sum += all.get(p)?.ticks ?? 0;
    for (const [child, info] of all) if (info.parent === p) walk(child);
  };
  walk(pid);
  return sum;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = { busy: [], still: [] };
for (let run = 0; run < runs; run++) {
  const { env, done } = freshFolders(`vantrel-bench-busy-${run}-`);
  const samples = [];
  const exe = join(buildDir, 'vantrel-probe');
  const started = runProbe(exe, env, probe);
  // The probe's own process is the newest vantrel-probe started from this script.
  const sampler = setInterval(() => {
    const pid = Number(
      readdirSync('/proc')
        .filter((e) => /^\d+$/.test(e))
        .find((e) => {
          try {
            return (
              readFileSync(`/proc/${e}/cmdline`, 'utf8').startsWith(exe) &&
              readFileSync(`/proc/${e}/environ`, 'utf8').includes(env.HOME)
            );
          } catch {
            return false;
          }
        }),
    );
    if (pid) samples.push({ at: Date.now(), ticks: treeTicks(pid) });
  }, 100);
  const { result } = await started;
  clearInterval(sampler);
  await done();
  const ticksAt = (at) => samples.reduce((best, s) => (Math.abs(s.at - at) < Math.abs(best.at - at) ? s : best)).ticks;
  for (const block of result) {
    const cpu = (ticksAt(block.to) - ticksAt(block.from)) / ticksPerMs / (block.to - block.from);
    rows[block.busy ? 'busy' : 'still'].push({ ...block, cpu });
  }
  console.error(
    `run ${run + 1}:`,
    result.map((b) => `${b.busy ? 'busy' : 'still'} ${b.median.toFixed(2)} ms ${b.fps.toFixed(0)} fps`).join(', '),
  );
}

const figure = (look, key, digits) => median(rows[look].map((r) => r[key])).toFixed(digits);
console.log(
  '| the demo button | command round trip (`SELECT 1`, median) | mean | page frames per second | CPU of the window processes (cores) |',
);
console.log('|---|---|---|---|---|');
for (const look of ['busy', 'still'])
  console.log(
    `| ${look === 'busy' ? 'busy look shown' : 'as at rest'} | ${figure(look, 'median', 2)} ms | ${figure(look, 'mean', 2)} ms | ${figure(look, 'fps', 0)} | ${figure(look, 'cpu', 2)} |`,
  );
console.log(
  `medians over ${runs} windows × ${blocks} blocks of 300 commands each, ${new Date().toISOString().slice(0, 10)}`,
);
