// A private Xvfb display for the WebKitGTK tests, on a display number the server picks itself.
// Started once per run by the global setup; its process group is ended at teardown, even on failure.
import { spawn } from 'node:child_process';
import { stopGroup } from './webdriver';

export interface VirtualDisplay {
  display: string;
  pid: number;
  stop(): Promise<void>;
}

/** Starts `Xvfb -displayfd`; fails when it does not report a display within `timeoutMs`. */
export function startVirtualDisplay(timeoutMs = 10_000): Promise<VirtualDisplay> {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    detached: true,
  });
  const exited = new Promise<void>((done) => child.once('exit', () => done()));
  const stop = () => stopGroup(child, exited);
  let stderr = '';
  child.stderr!.setEncoding('utf8').on('data', (chunk: string) => {
    stderr = (stderr + chunk).slice(-2000);
  });
  return new Promise((ok, fail) => {
    let reported = '';
    const failWith = (why: string) => {
      clearTimeout(timer);
      void stop().then(() => fail(new Error(`Xvfb did not start: ${why}; stderr: ${stderr}`)));
    };
    const timer = setTimeout(() => failWith(`no display after ${timeoutMs} ms`), timeoutMs);
    child.once('error', (error) => failWith(error.message));
    child.once('exit', (code) => failWith(`exited with ${code}`));
    const fd3 = child.stdio[3] as NodeJS.ReadableStream;
    fd3.setEncoding('utf8');
    fd3.on('data', (chunk: string) => {
      reported += chunk;
      if (!reported.includes('\n')) return;
      clearTimeout(timer);
      child.removeAllListeners('exit');
      ok({ display: `:${reported.trim()}`, pid: child.pid!, stop });
    });
  });
}
