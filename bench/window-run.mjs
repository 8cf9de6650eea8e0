// Starting a window build on fresh folders with a page probe: shared by the benches that run the real window
// (and the floor program, which reads its probe the same way and answers with the same "probe: " line).
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

// Xvfb allocates a pixmap for each window paint and frees it; with glibc's default thresholds a freed block at the
// top of its heap is handed back to the kernel and faulted in again at the next frame. A window whose page
// animates then spends most of each frame waiting on Xvfb's page faults, in some rounds and not others, as its
// heap happens to lie (a demo round of 5 s took 14 to 25 s in about one round in three). The floor, which does not
// animate, never paid it. Keeping the freed memory makes every round the same; only Xvfb gets the setting.
const xvfbTunables = 'glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=33554432';

// An X server resets when its last client leaves, and drops a client that connects meanwhile. Each window of a run
// is its server's only client, with its web process, which outlives it a moment: the next window, started as the
// one before ends, then failed now and then to open the display (exit 101, "cannot open the display"). A server
// that never resets keeps every start the same, as a desktop session does.
const xvfbServerArgs = '-screen 0 1280x800x24 -noreset';

/** Runs the calling script again under an Xvfb of its own and exits with its code, unless already under one. */
export function reexecUnderXvfb(scriptUrl, extraEnv = {}) {
  if (process.env.VANTREL_UNDER_XVFB) {
    if (process.env.VANTREL_XVFB_TUNABLES) {
      delete process.env.GLIBC_TUNABLES;
      delete process.env.VANTREL_XVFB_TUNABLES;
    }
    return;
  }
  const tunables = process.env.GLIBC_TUNABLES ? {} : { GLIBC_TUNABLES: xvfbTunables, VANTREL_XVFB_TUNABLES: '1' };
  const run = spawnSync(
    'xvfb-run',
    ['-a', '-s', xvfbServerArgs, process.execPath, fileURLToPath(scriptUrl), ...process.argv.slice(2)],
    {
      stdio: 'inherit',
      env: { ...process.env, ...extraEnv, ...tunables, VANTREL_UNDER_XVFB: '1' },
    },
  );
  process.exit(run.status ?? 1);
}

/** The processes started with `home` as their HOME: a window and every process below it, wherever reparented. */
function processesWithHome(home) {
  const entry = `HOME=${home}`;
  return readdirSync('/proc').filter((pid) => {
    if (!/^\d+$/.test(pid)) return false;
    try {
      return readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(entry);
    } catch {
      return false; // gone meanwhile, or not ours to read
    }
  });
}

/**
 * A new HOME with its XDG folders under `base`; `await done()` removes it once every process started in it has
 * ended. A window's web processes outlive it for a moment on a loaded machine, still writing their shader cache,
 * and a folder removed under them fails with ENOTEMPTY. After 60 s it removes the folder anyway.
 */
export function freshFolders(prefix, extraEnv = {}, base = tmpdir()) {
  const dir = mkdtempSync(join(base, prefix));
  const env = {
    ...process.env,
    ...extraEnv,
    HOME: dir,
    XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_DATA_HOME: join(dir, 'data'),
    XDG_CACHE_HOME: join(dir, 'cache'),
    NO_AT_BRIDGE: '1',
  };
  const done = async () => {
    for (const until = Date.now() + 60_000; processesWithHome(dir).length > 0 && Date.now() < until;)
      await new Promise((resume) => setTimeout(resume, 100));
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  };
  return { dir, env, done };
}

// How much of a failed start's standard error its error carries: the fatal-error line is the last one.
const stderrTail = 2000;

/** A note when the X server that every start of the run shares has ended: no later start can open a window. */
function displayGone(env) {
  const number = /^:(\d+)/.exec(env.DISPLAY ?? '')?.[1];
  if (number === undefined) return '';
  try {
    process.kill(Number(readFileSync(`/tmp/.X${number}-lock`, 'utf8').trim()), 0);
    return '';
  } catch (error) {
    if (error.code === 'EPERM') return ''; // running, as another account
    return `\nthe X server of DISPLAY=${env.DISPLAY} has ended`; // its lock file is gone, or its process
  }
}

/**
 * Starts `exe` in the folders of `env` with the page probe `source` (the body of an async function the window
 * runs once its page has loaded); resolves with the probe's JSON answer and the time the process was started.
 * The child's standard error is kept (and passed on with `stderr: 'inherit'`): a start without an answer
 * rejects with its exit and the tail of both outputs, so a failed round says why.
 */
export function runProbe(
  exe,
  env,
  source,
  { probeVar = 'VANTREL_TEST_PROBE', timeoutMs = 600_000, stderr = 'ignore' } = {},
) {
  const script = join(env.HOME, 'probe.js');
  writeFileSync(script, source);
  return new Promise((resolveRun, reject) => {
    const started = Date.now();
    const child = spawn(exe, [], { env: { ...env, [probeVar]: script }, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.setEncoding('utf8').on('data', (chunk) => (out += chunk));
    child.stderr.setEncoding('utf8').on('data', (chunk) => {
      if (stderr === 'inherit') process.stderr.write(chunk);
      err = (err + chunk).slice(-stderrTail);
    });
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      const line = out.split('\n').find((l) => l.startsWith('probe: '));
      if (line) return resolveRun({ started, result: JSON.parse(line.slice('probe: '.length)) });
      const ended = code === null ? `signal ${signal}` : `exit ${code}`;
      const fail = () =>
        reject(
          new Error(
            `${exe}: no probe answer (${ended}): ${out.slice(-500).trim() || 'no output'}` +
              `\nits standard error: ${err.trim() || 'nothing'}${displayGone(env)}`,
          ),
        );
      // The rest of its standard error, which its web processes may hold open a while after it has ended.
      if (child.stderr.readableEnded) return fail();
      const waited = setTimeout(fail, 2000);
      child.stderr.on('end', () => {
        clearTimeout(waited);
        fail();
      });
    });
  });
}

/** Page source for probes: `appear(test)` resolves once `test()` holds, watching the page's changes. */
export const appearSource = `
  const appear = (test) => new Promise((done) => {
    if (test()) return done();
    const watch = new MutationObserver(() => { if (test()) { watch.disconnect(); done(); } });
    watch.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
`;

/** Page source for a first start on fresh folders: stores an onboarded club (38 boats, 100 rowers) and closes, so
 * the next start on the same folders opens its Boathouse. */
export const onboardedClub = `
  const names = (prefix, n) => Array.from({ length: n }, (_, i) => ({ id: prefix + '-' + i, name: prefix + ' ' + i }));
  const clubOverview = { club: { password: '${'0'.repeat(64)}' }, boats: names('boat', 38), routes: names('route', 3), rowers: names('rower', 100) };
  localStorage.setItem('clubOverview', JSON.stringify({ state: { clubOverview, coachNote: '' }, version: 0 }));
  localStorage.setItem('onboarding-storage', JSON.stringify({ state: { isOnboarded: true }, version: 0 }));
  setTimeout(() => window.__VANTREL_IPC__.invoke('plugin:window|close', { label: 'main' }), 300);
  return true;
`;
