// Starts the loopback test host and Debian's Chromium for plain Node scripts (a CTest check, a benchmark).
// Resolves once the host has said where it listens; its output stays readable for later checks.
import { spawn } from 'node:child_process';
import { chromium } from 'playwright-core';

/** Runs `exe --port 0 --data dir --dist dist`; `output()` is everything it wrote on standard output so far. */
export async function startTestHostProcess(exe, dir, dist) {
  const host = spawn(exe, ['--port', '0', '--data', dir, '--dist', dist], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  const exited = new Promise((done) => host.on('exit', (code) => done(code)));
  const url = await new Promise((ok, fail) => {
    host.stdout.setEncoding('utf8').on('data', (chunk) => {
      out += chunk;
      const m = /listening on (\S+)/.exec(out);
      if (m) ok(m[1]);
    });
    host.on('exit', (code) => fail(new Error(`test host ended with ${code}`)));
  });
  return { host, url, exited, output: () => out };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
}
