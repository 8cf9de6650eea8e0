// The memory of a program's processes, read from /proc while it runs.
//
// PSS divides each shared page among every process on the machine that maps it, so a program's PSS falls while
// other WebKit programs run (another bench, a test run): the floor's own total moved from 163 to 244 MiB between
// runs that way. `ownPages` counts each physical page the processes map once, shared among them alone (each
// process's share is PSS within the group): what the program holds whatever else runs. It reads the page frames
// from /proc/PID/pagemap, which only root may; elsewhere it answers undefined and the bench reports PSS alone.
import { closeSync, openSync, readFileSync, readSync, readdirSync } from 'node:fs';

const PAGE = 4096;

/** The process and every process below it, by their parent links. */
export function processTree(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(ppid, [...(children.get(ppid) ?? []), Number(entry)]);
    } catch {
      // gone meanwhile
    }
  }
  const tree = [];
  const walk = (p) => {
    tree.push(p);
    for (const child of children.get(p) ?? []) walk(child);
  };
  walk(pid);
  return tree;
}

const read = (path) => {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return undefined; // the process ended meanwhile
  }
};

// JavaScriptCore's compiler and collector helper threads: they end about 10 s after their last task.
const scriptHelper = /^(JITWorker|HeapHelper)$|ollector Thread$/;

/** Name, PSS (KiB) and script helper threads of one process; undefined once it has ended. */
function processFigures(pid) {
  const rollup = read(`/proc/${pid}/smaps_rollup`);
  const name = read(`/proc/${pid}/comm`)?.trim();
  if (!rollup || !name) return undefined;
  let helpers = 0;
  try {
    for (const task of readdirSync(`/proc/${pid}/task`))
      if (scriptHelper.test(read(`/proc/${pid}/task/${task}/comm`)?.trim() ?? '')) helpers++;
  } catch {
    // ended meanwhile
  }
  return { name, pss: Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0), helpers };
}

/** The resident page frames of one process (each mapping with pages in memory, read from its pagemap). */
function pageFrames(pid) {
  const smaps = read(`/proc/${pid}/smaps`);
  if (!smaps) return [];
  const ranges = [];
  let range;
  for (const line of smaps.split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
    if (head) range = [parseInt(head[1], 16), parseInt(head[2], 16)];
    else if (range && line.startsWith('Rss:') && Number(line.split(/\s+/)[1]) > 0) ranges.push(range);
  }
  const frames = [];
  let fd;
  try {
    fd = openSync(`/proc/${pid}/pagemap`, 'r');
  } catch {
    return [];
  }
  try {
    for (const [start, end] of ranges) {
      const buffer = Buffer.alloc(((end - start) / PAGE) * 8);
      readSync(fd, buffer, 0, buffer.length, (start / PAGE) * 8);
      for (let i = 0; i < buffer.length; i += 8) {
        const high = buffer.readUInt32LE(i + 4);
        if ((high & 0x80000000) === 0) continue; // not in memory
        const frame = (high & 0x7fffff) * 2 ** 32 + buffer.readUInt32LE(i);
        if (frame === 0) return undefined; // frames hidden: not root
        frames.push(frame);
      }
    }
  } catch {
    return []; // ended meanwhile
  } finally {
    closeSync(fd);
  }
  return frames;
}

/**
 * One sample of the processes `pids`: totals and per process name, in KiB. `pss` is the kernel's PSS; `own` counts
 * each page once among these processes (undefined where page frames cannot be read); `helpers` is the number of
 * script helper threads still running.
 */
export function sampleMemory(pids) {
  const byName = {};
  let helpers = 0;
  const mappers = new Map(); // frame -> how many of these processes map it
  const framesOf = new Map();
  let framesReadable = true;
  for (const pid of pids) {
    const figures = processFigures(pid);
    if (!figures) continue;
    helpers += figures.helpers;
    (byName[figures.name] ??= { pss: 0, own: 0 }).pss += figures.pss;
    const frames = framesReadable ? pageFrames(pid) : [];
    if (frames === undefined) framesReadable = false;
    else {
      const unique = [...new Set(frames)];
      framesOf.set(pid, { name: figures.name, frames: unique });
      for (const frame of unique) mappers.set(frame, (mappers.get(frame) ?? 0) + 1);
    }
  }
  if (framesReadable)
    for (const { name, frames } of framesOf.values())
      for (const frame of frames) byName[name].own += PAGE / 1024 / mappers.get(frame);
  const sum = (key) => Object.values(byName).reduce((a, b) => a + b[key], 0);
  return { pss: sum('pss'), own: framesReadable ? sum('own') : undefined, helpers, byName };
}
