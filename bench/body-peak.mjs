// Peak memory of the host for a request body, or an answer, at each of its limits: each case runs on a fresh
// loopback test host (the same dispatch and services as the window) and reads the process's VmHWM afterwards.
// Run, after building vantrel-testhost: BUILD_DIR=build node bench/body-peak.mjs
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { get, request } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startTestHostProcess } from '../tests/testhost/start-testhost.mjs';

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
const fixture = resolve('tests/testhost/fixture');
const MiB = 1024 * 1024;
const jsonLimit = 8 * MiB;
const fileLimit = 256 * MiB;

const status = (pid, field) =>
  Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

function send(url, key, command, body, type) {
  const u = new URL(url);
  const ipc = `ipc.localhost:${u.port}`;
  return new Promise((ok, fail) => {
    const r = request(
      {
        host: '127.0.0.1',
        port: u.port,
        method: 'POST',
        path: `/${encodeURIComponent(command)}`,
        headers: {
          Host: ipc,
          Origin: u.origin,
          'Content-Type': type,
          'Vantrel-Invoke-Key': key,
          'Vantrel-Callback': '1',
          'Vantrel-Error': '2',
          path: 'peak.bin',
          options: '{"baseDir":7}',
          'Content-Length': Buffer.byteLength(body),
        },
      },
      (res) => {
        let size = 0;
        let head = '';
        res
          .on('data', (c) => {
            size += c.length;
            if (head.length < 200) head += c.toString('utf8', 0, 200);
          })
          .on('end', () => ok({ status: res.statusCode, size, head: head.slice(0, 120) }));
      },
    );
    r.on('error', fail);
    r.end(body);
  });
}

async function measure(name, sentBytes, run) {
  const dir = mkdtempSync(join(tmpdir(), 'vantrel-bench-peak-'));
  const { host, url } = await startTestHostProcess(join(buildDir, 'vantrel-testhost'), dir, fixture);
  try {
    const u = new URL(url);
    const page = await new Promise((ok, fail) =>
      get({ host: '127.0.0.1', port: u.port, path: '/', headers: { Host: u.host } }, (res) => {
        let b = '';
        res
          .setEncoding('utf8')
          .on('data', (c) => (b += c))
          .on('end', () => ok(b));
      }).on('error', fail),
    );
    const key = /var key = "([^"]+)"/.exec(page)[1];
    await send(url, key, 'plugin:sql|load', '{"db":"sqlite:main.db"}', 'application/json');
    const before = status(host.pid, 'VmHWM');
    const answer = await run((command, body, type) => send(url, key, command, body, type));
    const peak = status(host.pid, 'VmHWM');
    const grown = peak - before;
    console.log(
      `${name}: ${(sentBytes / MiB).toFixed(1)} MiB; answered ${answer.status} (${(answer.size / MiB).toFixed(1)} MiB` +
        `${answer.status === 200 ? '' : `: ${answer.head}`}); peak ${peak.toFixed(0)} MiB, ${grown.toFixed(0)} MiB above the idle host` +
        (sentBytes > 0 ? ` (${(grown / (sentBytes / MiB)).toFixed(2)}× the size)` : ''),
    );
  } finally {
    host.kill('SIGTERM');
    await new Promise((done) => host.on('exit', done));
    rmSync(dir, { recursive: true, force: true });
  }
}

// A JSON body of numbers up to its limit: the tree of small values is the costly kind.
const head = '{"db":"sqlite:main.db","query":"SELECT 1","values":[';
let numbers = '0,'.repeat((jsonLimit - head.length - 2) / 2);
numbers = numbers.slice(0, -1);
const largestJson = `${head}${numbers}]}`;
await measure('JSON body at its limit (numbers)', largestJson.length, (send) =>
  send('plugin:sql|execute', largestJson, 'application/json'),
);
await measure('JSON body one byte past its limit', jsonLimit + 1, (send) =>
  send('plugin:sql|execute', largestJson.padEnd(jsonLimit + 1, ' '), 'application/json'),
);
const file = Buffer.alloc(fileLimit, 120);
await measure('file body at its limit', file.length, (send) =>
  send('plugin:fs|write_file', file, 'application/octet-stream'),
);
const select = (query) => JSON.stringify({ db: 'sqlite:main.db', query, values: [] });
await measure('select answer near its limit (one 250 MB text)', 0, (send) =>
  send('plugin:sql|select', select("SELECT printf('%.*c', 250000000, 'x') AS t"), 'application/json'),
);
await measure('select of a 200 MB blob (past the answer limit)', 0, (send) =>
  send('plugin:sql|select', select('SELECT zeroblob(200000000) AS b'), 'application/json'),
);
