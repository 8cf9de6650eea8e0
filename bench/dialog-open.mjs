// The first opening of the start dialog on a club's Boathouse in the real window: from the press on a boat card to
// the dialog painted with its form, its code not loaded yet (the press is the page's first use and starts the load)
// against loaded ahead (a key pressed on the page a second before). Each opening is a fresh start on fresh folders.
// Prints the medians by case and the wait the load adds to each press.
// Usage: node bench/dialog-open.mjs [BUILD_DIR] [ROUNDS]   (needs the `vantrel-probe` target built)
// BENCH_PRESS_MS=0,40,80: the press's lengths, from press to click (0: the click in the press's own task; a quick
// tap lasts about 40 ms, a click about 60 to 150). BENCH_BEFORE=DIR adds an older build's first opening, a second
// after its paint. BENCH_STYLE=CSS adds a style sheet, for profiling only (`* { filter: none !important }` shows
// what the blur under the dialog costs its first paint).
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { appearSource, freshFolders, onboardedClub, reexecUnderXvfb, runProbe } from './window-run.mjs';

reexecUnderXvfb(import.meta.url);

const [buildArg = 'build', roundsArg = '7'] = process.argv.slice(2);
const rounds = Number(roundsArg);
const presses = (process.env.BENCH_PRESS_MS ?? '0,40,80').split(',').map(Number);
const builds = { ours: resolve(buildArg) };
if (process.env.BENCH_BEFORE) builds.before = resolve(process.env.BENCH_BEFORE);

const openProbe = ({ ahead, pressMs }) => `
  ${appearSource}
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  const frame = () => new Promise((done) => requestAnimationFrame(done));
  const card = () => document.querySelector('section[aria-label="Bateaux disponibles"] li button');
  ${process.env.BENCH_STYLE ? `document.head.append(Object.assign(document.createElement('style'), { textContent: ${JSON.stringify(process.env.BENCH_STYLE)} }));` : ''}
  // When the dialogs' code is asked for: the build adds a preload link for each of its scripts.
  let asked = null;
  const isDialogLink = (node) => node.nodeName === 'LINK' && node.href.includes('start-session-fields');
  new MutationObserver((changes) => {
    if (asked === null && changes.some((c) => [...c.addedNodes].some(isDialogLink))) asked = performance.now();
  }).observe(document.head, { childList: true });
  await appear(() => card() !== null);
  for (let i = 0; i < 3; i++) await frame();
  // The page idle, as a member finds it: an older build has loaded its dialogs after its paint by then.
  await sleep(1000);
  if (${ahead}) {
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift', bubbles: true }));
    await sleep(1000);
  }
  const target = card();
  const pointer = { bubbles: true, cancelable: true, pointerType: 'touch', isPrimary: true };
  const pressed = performance.now();
  target.dispatchEvent(new PointerEvent('pointerdown', pointer));
  if (${pressMs} > 0) await sleep(${pressMs});
  target.dispatchEvent(new PointerEvent('pointerup', pointer));
  target.click();
  const dialog = () => document.querySelector('[role="dialog"]');
  const submit = () => [...(dialog()?.querySelectorAll('button') ?? [])].find((b) => b.textContent === 'Commencer la sortie');
  await appear(() => submit() !== undefined);
  const drawn = performance.now();
  await frame();
  const firstFrame = performance.now();
  await frame();
  const painted = performance.now();
  // When the dialogs' code began to load, from the press (negative: before it).
  const loadStart = asked === null ? null : asked - pressed;
  const focused = dialog().contains(document.activeElement) && document.activeElement.matches('input, select, textarea');
  setTimeout(() => window.__VANTREL_IPC__.invoke('plugin:window|close', { label: 'main' }), 50);
  return { painted: painted - pressed, drawn: drawn - pressed, firstFrame: firstFrame - pressed, loadStart, focused };
`;

async function openOnce(build, shape) {
  const exe = join(build, 'vantrel-probe');
  const { env, done } = freshFolders('vantrel-bench-dialog-');
  try {
    await runProbe(exe, env, onboardedClub, { timeoutMs: 180_000 });
    return (await runProbe(exe, env, openProbe(shape), { timeoutMs: 180_000 })).result;
  } finally {
    await done();
  }
}

const cases = [];
for (const pressMs of presses) {
  cases.push({
    label: `ours, the press the first use, press ${pressMs} ms`,
    build: builds.ours,
    ahead: false,
    pressMs,
  });
  cases.push({ label: `ours, loaded ahead, press ${pressMs} ms`, build: builds.ours, ahead: true, pressMs });
  if (builds.before)
    cases.push({ label: `the build before, press ${pressMs} ms`, build: builds.before, ahead: false, pressMs });
}
const results = cases.map(() => []);
for (let round = 0; round < rounds; round++) {
  // Alternate the order, so a slow moment of the machine does not always fall on the same case.
  const order = cases.map((_, i) => i);
  if (round % 2 === 1) order.reverse();
  for (const i of order) results[i].push(await openOnce(cases[i].build, cases[i]));
  process.stderr.write(`round ${round + 1} of ${rounds} done, load ${loadavg()[0].toFixed(1)}\n`);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const lines = [
  `load average ${loadavg()
    .map((l) => l.toFixed(1))
    .join(' ')}; ${rounds} rounds, medians (ms from the press)`,
  '',
  '| case | its code asked for | to the dialog drawn | its first frame begun | to the dialog painted | focus on its first field | painted, each round |',
  '|---|---|---|---|---|---|---|',
];
cases.forEach((c, i) => {
  const r = results[i];
  lines.push(
    `| ${c.label} | ${median(r.map((x) => x.loadStart)).toFixed(0)} | ${median(r.map((x) => x.drawn)).toFixed(0)} | ` +
      `${median(r.map((x) => x.firstFrame)).toFixed(0)} | ${median(r.map((x) => x.painted)).toFixed(0)} | ` +
      `${r.filter((x) => x.focused).length} of ${r.length} | ${r.map((x) => x.painted.toFixed(0)).join(', ')} |`,
  );
});
const ours = (ahead, pressMs, key) =>
  median(
    results[cases.findIndex((c) => c.build === builds.ours && c.ahead === ahead && c.pressMs === pressMs)].map(
      (x) => x[key],
    ),
  );
const added = (pressMs, key) => (ours(false, pressMs, key) - ours(true, pressMs, key)).toFixed(0);
lines.push('', 'the wait the load adds at the first use (ours, medians of the first use minus loaded ahead):');
for (const pressMs of presses)
  lines.push(
    `press ${pressMs} ms: ${added(pressMs, 'drawn')} ms to the dialog drawn, ${added(pressMs, 'firstFrame')} ms to its first frame begun`,
  );
console.log(lines.join('\n'));
