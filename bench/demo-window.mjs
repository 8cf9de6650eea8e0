// The demo year in the real window beside its floor, in one run under one Xvfb: press to password alert, against
// the same inserts sent straight over the bridge by a page script. Prints each median and their ratio.
// Run: BUILD_DIR=build BENCH_RUNS=3 node bench/demo-window.mjs   (needs the `vantrel-probe` target built)
// BENCH_BEFORE=path/to/an/older/vantrel-probe adds that build's demo to each round, to show what a change moved.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { appearSource, freshFolders, reexecUnderXvfb, runProbe } from './window-run.mjs';

reexecUnderXvfb(import.meta.url);

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
const runs = Number(process.env.BENCH_RUNS ?? 3);
const probe = join(buildDir, 'vantrel-probe');
const before = process.env.BENCH_BEFORE;
const work = mkdtempSync(join(tmpdir(), 'vantrel-bench-demo-window-'));

// The page's side of each run, as the body of an async function the probe build runs once the page has loaded.
const closeWindow = `setTimeout(() => window.__VANTREL_IPC__.invoke('plugin:window|close', { label: 'main' }), 50);`;
// A page variant that adds one style rule.
const withStyle = (rule) =>
  `document.head.append(Object.assign(document.createElement('style'), { textContent: ${JSON.stringify(rule)} }));`;
const stripes = '.dashed-primary, .dashed-error, .dashed-transparent';
// BENCH_VARIANT, for profiling only: "quiet" drops the page's console output, "still" stops its animations,
// "steps25" moves the busy look's stripes in 25 steps over their 5 s instead of 50.
const variants = {
  quiet: `for (const kind of ['log', 'warn', 'error', 'info']) console[kind] = () => {};`,
  layer: withStyle(`${stripes} { will-change: transform; }`),
  still: withStyle('* { animation: none !important; }'),
  steps25: withStyle(`${stripes} { animation-timing-function: steps(25) !important; }`),
};
const variantSource = (names) =>
  (names ?? '')
    .split(',')
    .map((v) => variants[v] ?? '')
    .join('\n');
const variant = variantSource(process.env.BENCH_VARIANT);
// BENCH_BESIDE names variants for a second demo in each round, of the same build: what they are worth, paired.
const beside = process.env.BENCH_BESIDE;
// Page source that waits for the first-run page's demo button; `button()` finds it.
const demoButtonSource = `
  ${appearSource}
  const button = () => [...document.querySelectorAll('button')].find((b) => b.textContent.includes('mode démo'));
  await appear(() => button() !== undefined);
`;
const demoProbeWith = (pageVariant) => `
  ${pageVariant}
  ${demoButtonSource}
  // Press as a user would, once the page shows: a fresh window's first frames wait for its GL set-up.
  for (let i = 0; i < 3; i++) await new Promise((done) => requestAnimationFrame(done));
  await new Promise((done) => setTimeout(done, 500));
  // BENCH_FRAMES=1 counts the page's frames from the press to the alert (the counting itself asks for every frame).
  let frames = 0;
  let counting = ${process.env.BENCH_FRAMES === '1'};
  const count = () => { frames++; if (counting) requestAnimationFrame(count); };
  if (counting) requestAnimationFrame(count);
  const pressed = performance.now();
  button().click();
  await appear(() => document.body.textContent.includes('Le mot de passe admin du mode démo est'));
  const alerted = performance.now();
  counting = false;
  const marks = Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime - pressed]));
  ${closeWindow}
  return { ms: alerted - pressed, marks, frames };
`;
const demoProbe = demoProbeWith(variant);
const besideProbe = beside ? demoProbeWith(variantSource(beside)) : undefined;
// BENCH_FLOOR_VARIANT, for finding what slows the demo's round trips: each adds one of the demo's conditions to the
// floor's inserts. "busy": the demo button shows its busy look; "log": a "Query: " line of each statement goes to the
// console first; "heap": a year-sized heap (6,823 objects shaped like the demo's sessions) is made just before.
const floorVariants = {
  busy: `${demoButtonSource}
    button().disabled = true; button().classList.add('dashed-primary');`,
  log: `log = (query, values) => console.log('Query: ' + query + ' -- params: [' + values.map((v) => JSON.stringify(v)).join(', ') + ']');`,
  heap: `const at = (i, minutes) => new Date(1.7e12 + i * 6e6 + minutes * 6e4).toISOString();
    globalThis.heldYear = Array.from({ length: 6823 }, (_, i) => ({ id: 'session-' + crypto.randomUUID(),
      boatId: 'boat-' + crypto.randomUUID(), startDateTime: at(i, 0), estimatedEndDateTime: at(i, 60), endDateTime: at(i, 70),
      routeId: 'route-' + (i % 3), incidentId: '', comment: i % 3 ? '' : 'Commentaire aléatoire',
      rowerIds: Array.from({ length: 1 + (i % 9) }, () => 'rower-' + crypto.randomUUID()) }));`,
};
const floorVariant = (process.env.BENCH_FLOOR_VARIANT ?? '')
  .split(',')
  .map((v) => floorVariants[v] ?? '')
  .join('\n');
const floorProbe = (schema, inserts) => `
  const ipc = window.__VANTREL_IPC__;
  const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:main.db' });
  for (const query of ${JSON.stringify(schema)}) await ipc.invoke('plugin:sql|execute', { db, query, values: [] });
  // Parsed at run time: a literal this large in the function would make its optimizing compile take seconds,
  // during which the page's thread can wait on the compiler (a collection must stop it first).
  const inserts = JSON.parse(${JSON.stringify(JSON.stringify(inserts))});
  let log = () => {};
  ${floorVariant}
  // The round trips of the sessions' inserts and of the crews' apart: a delay on the page's side can fall on either.
  const trips = { sessions: 0, crews: 0 };
  const started = performance.now();
  for (const [query, values] of inserts) {
    log(query, values);
    const sent = performance.now();
    await ipc.invoke('plugin:sql|execute', { db, query, values });
    trips[query.startsWith('insert into "session" (') ? 'sessions' : 'crews'] += performance.now() - sent;
  }
  const ms = performance.now() - started;
  ${closeWindow}
  return { ms, inserts: inserts.length, trips };
`;

/** One start of a probe build on fresh XDG folders under `work`; resolves with the probe's JSON and the logbook. */
async function runWindow(probeSource, name, executable = probe) {
  const { dir, env } = freshFolders(`${name}-`, {}, work);
  const { result } = await runProbe(executable, env, probeSource);
  return { result, db: join(dir, 'config', 'com.vantrel-app.app', 'main.db') };
}

const sqlite = (db, ...args) => execFileSync('sqlite3', [...args, db], { encoding: 'utf8', maxBuffer: 64 << 20 });

/** The demo's statements rebuilt from its logbook: chunks of 12 sessions in insertion order, then their crews. */
function insertsOf(db) {
  const sessions = JSON.parse(sqlite(db, '-json', '-cmd', 'select * from session order by rowid'));
  const crews = JSON.parse(
    sqlite(db, '-json', '-cmd', 'select session_id, rower_id from session_rowers order by rowid'),
  );
  const crewOf = new Map();
  for (const c of crews) crewOf.set(c.session_id, [...(crewOf.get(c.session_id) ?? []), c]);
  const columns = [
    'id',
    'boat_id',
    'start_date_time',
    'estimated_end_date_time',
    'route_id',
    'end_date_time',
    'incident_id',
    'comment',
  ];
  const inserts = [];
  for (let at = 0; at < sessions.length; at += 12) {
    const chunk = sessions.slice(at, at + 12);
    inserts.push([
      `insert into "session" (${columns.map((c) => `"${c}"`).join(', ')}) values ${chunk.map(() => '(?, ?, ?, ?, ?, ?, ?, ?)').join(', ')}`,
      chunk.flatMap((s) => columns.map((c) => s[c])),
    ]);
    const pairs = chunk.flatMap((s) => crewOf.get(s.id) ?? []);
    inserts.push([
      `insert into "session_rowers" ("session_id", "rower_id") values ${pairs.map(() => '(?, ?)').join(', ')}`,
      pairs.flatMap((p) => [p.session_id, p.rower_id]),
    ]);
  }
  return inserts;
}

function schemaOf(db) {
  return sqlite(db, '-cmd', '.schema session')
    .concat(sqlite(db, '-cmd', '.schema session_rowers'))
    .split(/;\s*\n/)
    .map((s) => s.trim())
    .filter((s) => s.startsWith('CREATE'));
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const demo = [];
const floor = [];
const older = [];
const besides = [];
try {
  let floorSource;
  const ourRun = async (run) => {
    const { result, db } = await runWindow(demoProbe, `demo${run}`);
    const sessions = Number(sqlite(db, '-cmd', 'select count(*) from session').trim());
    demo.push(result);
    console.error(
      `demo ${run + 1}: ${sessions} sessions, ${result.ms.toFixed(0)} ms${result.frames ? `, ${result.frames} frames` : ''}`,
      JSON.stringify(result.marks),
    );
    floorSource ??= floorProbe(schemaOf(db), insertsOf(db));
  };
  const olderRun = async (run) => {
    const { result: old } = await runWindow(demoProbe, `before${run}`, before);
    older.push(old);
    console.error(`before ${run + 1}: ${old.ms.toFixed(0)} ms`);
  };
  const besideRun = async (run) => {
    const { result: other } = await runWindow(besideProbe, `beside${run}`);
    besides.push(other);
    console.error(`beside ${run + 1} (${beside}): ${other.ms.toFixed(0)} ms`);
  };
  const floorRun = async (run) => {
    const { result: base } = await runWindow(floorSource, `floor${run}`);
    floor.push(base);
    const { sessions, crews } = base.trips;
    console.error(
      `floor ${run + 1}: ${base.inserts} inserts, ${base.ms.toFixed(0)} ms (round trips: sessions' ${sessions.toFixed(0)}, crews' ${crews.toFixed(0)})`,
    );
  };
  for (let run = 0; run < runs; run++) {
    // The disk's syncs slow and speed up over minutes: every other round runs in the reverse order, so that a
    // drift does not always fall on the same side. The first round starts with ours, which writes the statements
    // the floor sends.
    const order = [ourRun, ...(before ? [olderRun] : []), ...(beside ? [besideRun] : []), floorRun];
    if (run % 2 === 1) order.reverse();
    for (const step of order) await step(run);
  }
} finally {
  // The web processes may still be writing their caches as the window closes.
  rmSync(work, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
}

const demoMs = median(demo.map((r) => r.ms));
const floorMs = median(floor.map((r) => r.ms));
const markMs = (name) => median(demo.map((r) => r.marks[name] ?? NaN));
console.log('| figure (real window, median) | ms |');
console.log('|---|---|');
console.log(`| demo year, press to password alert | ${demoMs.toFixed(0)} |`);
for (const name of ['demo:painted', 'demo:loaded', 'demo:generate', 'demo:generated', 'demo:saved'])
  if (!Number.isNaN(markMs(name))) console.log(`| ${name} mark, after the press | ${markMs(name).toFixed(0)} |`);
console.log(`| floor: the same ${floor[0].inserts} inserts straight over the bridge | ${floorMs.toFixed(0)} |`);
console.log(`| ratio | ${(demoMs / floorMs).toFixed(2)}× |`);
console.log(`| ratio, each round | ${demo.map((r, i) => (r.ms / floor[i].ms).toFixed(2)).join(', ')} |`);
if (before) {
  const olderMs = median(older.map((r) => r.ms));
  console.log(`| the older build's demo year | ${olderMs.toFixed(0)} |`);
  console.log(`| its ratio | ${(olderMs / floorMs).toFixed(2)}× |`);
}
if (beside) {
  const quotients = demo.map((r, i) => r.ms / besides[i].ms);
  console.log(`| the demo year with ${beside} | ${median(besides.map((r) => r.ms)).toFixed(0)} |`);
  console.log(`| ours against it, each round | ${quotients.map((q) => q.toFixed(2)).join(', ')} |`);
  console.log(
    `| ours against it, median | ${median(quotients).toFixed(3)}, slower in ${quotients.filter((q) => q > 1).length} of ${runs} |`,
  );
}
console.log(`median of ${runs} runs, ${new Date().toISOString().slice(0, 10)}`);
