// Starts the loopback test host on a fresh data folder and opens the app in Chromium.
// Every end-to-end test goes through here, so each one gets its own host, browser and data.
import { spawn, execFileSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Locator, type Page } from 'playwright-core';

const buildDir = resolve(process.env.BUILD_DIR ?? 'build');
export const testHostPath = join(buildDir, 'vantrel-testhost');

export interface TestHost {
  url: string;
  dataDir: string;
  /** Everything the host wrote on standard output so far. */
  output(): string;
  waitForOutput(text: string, timeoutMs?: number): Promise<void>;
  exited: Promise<number | null>;
  stop(): Promise<void>;
}

/** Starts `vantrel-testhost --port 0 --data DIR`; resolves once it says where it listens. */
export async function startTestHost(dataDir?: string): Promise<TestHost> {
  const dir = dataDir ?? mkdtempSync(join(tmpdir(), 'vantrel-e2e-'));
  const child: ChildProcess = spawn(testHostPath, ['--port', '0', '--data', dir], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  const waiters: Array<() => void> = [];
  child.stdout!.setEncoding('utf8').on('data', (chunk: string) => {
    out += chunk;
    waiters.splice(0).forEach((w) => w());
  });
  child.stderr!.setEncoding('utf8').on('data', (chunk: string) => {
    err += chunk;
  });
  const exited = new Promise<number | null>((done) => child.on('exit', (code) => done(code)));

  const waitForOutput = (text: string, timeoutMs = 10_000) =>
    new Promise<void>((ok, fail) => {
      const timer = setTimeout(
        () => fail(new Error(`test host did not print ${JSON.stringify(text)}; stdout: ${out}; stderr: ${err}`)),
        timeoutMs,
      );
      const check = () => {
        if (out.includes(text)) {
          clearTimeout(timer);
          ok();
        } else waiters.push(check);
      };
      check();
    });

  await waitForOutput('listening on ');
  const url = /listening on (\S+)/.exec(out)![1];
  return {
    url,
    dataDir: dir,
    output: () => out,
    waitForOutput,
    exited,
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
      if (!dataDir) rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Where the test host keeps what the desktop keeps under the user's folders. */
export const hostPaths = (dataDir: string) => ({
  appConfig: join(dataDir, 'config', 'com.vantrel-app.app'),
  mainDb: join(dataDir, 'config', 'com.vantrel-app.app', 'main.db'),
  downloads: join(dataDir, 'Downloads'),
  autostartEntry: join(dataDir, 'config', 'autostart', 'Vantrel.desktop'),
});

/** Reads the logbook with the sqlite3 shell, outside the app. */
export function queryMainDb<T = Record<string, unknown>>(dataDir: string, sql: string): T[] {
  const db = hostPaths(dataDir).mainDb;
  if (!existsSync(db)) return [];
  const text = execFileSync('sqlite3', ['-json', db, sql], { encoding: 'utf8' });
  return text.trim() ? (JSON.parse(text) as T[]) : [];
}

let sharedBrowser: Promise<Browser> | undefined;
export function launchBrowser(): Promise<Browser> {
  sharedBrowser ??= chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  return sharedBrowser;
}

export interface AppUnderTest {
  host: TestHost;
  context: BrowserContext;
  page: Page;
  /** Reloads the page, as a restart of the window would. */
  reload(): Promise<void>;
  close(): Promise<void>;
}

export interface OpenAppOptions {
  dataDir?: string;
  timezoneId?: string;
  /** Fixed clock for the page (the start of the test). */
  now?: Date;
  /** Local storage to seed before the app's first script runs: key -> JSON-able value or text. */
  storage?: Record<string, unknown>;
  viewport?: { width: number; height: number };
}

/** Starts a test host and opens the app in a new Chromium context. */
export async function openApp(options: OpenAppOptions = {}): Promise<AppUnderTest> {
  const host = await startTestHost(options.dataDir);
  const browser = await launchBrowser();
  const context = await browser.newContext({
    timezoneId: options.timezoneId ?? 'Europe/Paris',
    locale: 'fr-FR',
    viewport: options.viewport ?? { width: 1280, height: 800 },
    acceptDownloads: false,
  });
  if (options.storage) {
    const entries = Object.entries(options.storage).map(([k, v]) => [k, typeof v === 'string' ? v : JSON.stringify(v)]);
    await context.addInitScript((pairs: string[][]) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of pairs) localStorage.setItem(k, v);
    }, entries);
  }
  const page = await context.newPage();
  if (options.now) await page.clock.setFixedTime(options.now);
  page.on('pageerror', (e) => console.error('[page error]', e.message));
  await page.goto(host.url);
  return {
    host,
    context,
    page,
    reload: async () => {
      await page.reload();
    },
    async close() {
      await context.close();
      await host.stop();
    },
  };
}

/** Stored form of a persisted store, as the app writes it. */
export const envelope = (state: unknown) => JSON.stringify({ state, version: 0 });

/** Whether the element is drawn under a blur: its own filter or one of its ancestors', as the overlays set it. */
export const underBlur = (locator: Locator) =>
  locator.evaluate((el) => {
    for (let at: Element | null = el; at; at = at.parentElement) {
      if (getComputedStyle(at).filter.includes('blur')) return true;
    }
    return false;
  });
