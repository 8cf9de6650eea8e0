// A small W3C WebDriver client over fetch, and the WebKitWebDriver process it talks to.
// Only what the WebKitGTK tests need: sessions, element look-up, clicks, keys, scripts, screenshots.
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';

/** The key under which WebDriver serialises an element reference. */
export const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export type ElementRef = { [ELEMENT_KEY]: string };

export const isElementRef = (value: unknown): value is ElementRef =>
  typeof value === 'object' && value !== null && typeof (value as Record<string, unknown>)[ELEMENT_KEY] === 'string';

export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

/** The WebDriver answered with an error object: its code, message and the command that failed. */
export class WebDriverError extends Error {
  constructor(
    readonly code: string,
    message: string,
    readonly command: string,
  ) {
    super(`${command}: ${code}: ${message}`);
  }
}

/** A free TCP port on the loopback, found by binding port 0 and letting it go. */
export function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => ok(port));
    });
  });
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

/** Thrown by a probe to end waitUntil at once with the error it carries. */
export class StopWaiting extends Error {
  constructor(readonly reason: unknown) {
    super(reason instanceof Error ? reason.message : String(reason));
  }
}

/** Polls `probe` until it returns a value other than undefined/false, or fails after `timeoutMs`. */
export async function waitUntil<T>(
  probe: () => Promise<T | undefined | false> | T | undefined | false,
  what: string,
  timeoutMs = 10_000,
  intervalMs = 100,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false) return value;
    } catch (error) {
      if (error instanceof StopWaiting) throw error.reason;
      lastError = error;
    }
    if (Date.now() > deadline) {
      const cause = lastError instanceof Error ? ` (last error: ${lastError.message})` : '';
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${cause}`);
    }
    await sleep(intervalMs);
  }
}

/** Sends one WebDriver command and returns its `value`; throws WebDriverError on an error answer. */
async function command<T>(base: string, method: string, path: string, body?: unknown, timeoutMs = 30_000): Promise<T> {
  const name = `${method} ${path}`;
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  let parsed: { value?: unknown };
  try {
    parsed = text ? (JSON.parse(text) as { value?: unknown }) : {};
  } catch {
    throw new WebDriverError('invalid answer', `HTTP ${response.status}: ${text.slice(0, 200)}`, name);
  }
  const value = parsed.value as { error?: string; message?: string } | undefined;
  if (!response.ok || (value && typeof value === 'object' && typeof value.error === 'string')) {
    throw new WebDriverError(value?.error ?? `HTTP ${response.status}`, value?.message ?? text.slice(0, 200), name);
  }
  return parsed.value as T;
}

export interface DriverProcess {
  url: string;
  pid: number;
  stop(): Promise<void>;
}

/**
 * Starts WebKitWebDriver on a free loopback port, in a process group of its own so that stopping it
 * also ends the browsers it started. Fails when the driver is not ready within `timeoutMs`.
 */
export async function startWebKitWebDriver(env: NodeJS.ProcessEnv, timeoutMs = 15_000): Promise<DriverProcess> {
  const port = await freePort();
  const child: ChildProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=local'], {
    env,
    stdio: ['ignore', 'ignore', 'pipe'],
    detached: true,
  });
  let stderr = '';
  child.stderr!.setEncoding('utf8').on('data', (chunk: string) => {
    stderr = (stderr + chunk).slice(-4000);
  });
  const exited = new Promise<void>((done) => child.once('exit', () => done()));
  const spawnFailed = new Promise<never>((_, fail) =>
    child.once('error', (error) =>
      fail(new Error(`WebKitWebDriver cannot start (${error.message}): install the Debian package webkit2gtk-driver`)),
    ),
  );
  const url = `http://127.0.0.1:${port}`;
  const stop = () => stopGroup(child, exited);
  try {
    await Promise.race([
      spawnFailed,
      waitUntil(
        async () => {
          if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}: ${stderr}`);
          const status = await command<{ ready?: boolean }>(url, 'GET', '/status', undefined, 2_000);
          return status?.ready === true;
        },
        'WebKitWebDriver to be ready',
        timeoutMs,
      ),
    ]);
  } catch (error) {
    await stop();
    throw error;
  }
  return { url, pid: child.pid!, stop };
}

/** Ends a detached child's whole process group: SIGTERM, then SIGKILL if it lingers. */
export async function stopGroup(child: ChildProcess, exited: Promise<void>, graceMs = 3_000): Promise<void> {
  const signalGroup = (signal: NodeJS.Signals) => {
    try {
      if (child.pid) process.kill(-child.pid, signal);
    } catch {
      // The group is already gone.
    }
  };
  signalGroup('SIGTERM');
  const timer = sleep(graceMs).then(() => 'late' as const);
  const outcome =
    child.exitCode !== null || child.signalCode !== null
      ? 'done'
      : await Promise.race([exited.then(() => 'done' as const), timer]);
  // Members of the group (the browser, its web processes) may outlive the driver itself.
  signalGroup('SIGKILL');
  if (outcome === 'late') await Promise.race([exited, sleep(1_000)]);
}

export interface SessionOptions {
  /** Extra MiniBrowser arguments after --automation. */
  browserArgs?: string[];
  windowSize?: { width: number; height: number };
}

/** One browser session: a fresh MiniBrowser window under automation. */
export class WebDriverSession {
  private constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  /** Opens a new MiniBrowser session; throws WebDriverError when the browser cannot start. */
  static async create(driverUrl: string, options: SessionOptions = {}): Promise<WebDriverSession> {
    const created = await command<{ sessionId: string }>(
      driverUrl,
      'POST',
      '/session',
      {
        capabilities: {
          alwaysMatch: {
            browserName: 'MiniBrowser',
            'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation', ...(options.browserArgs ?? [])] },
          },
        },
      },
      60_000,
    );
    const session = new WebDriverSession(`${driverUrl}/session/${created.sessionId}`, created.sessionId);
    const size = options.windowSize ?? { width: 1280, height: 800 };
    await session.call('POST', '/window/rect', { x: 0, y: 0, ...size }).catch(() => undefined);
    await session.call('POST', '/timeouts', { script: 30_000, pageLoad: 30_000, implicit: 0 });
    return session;
  }

  call<T>(method: string, path: string, body?: unknown, timeoutMs?: number): Promise<T> {
    return command<T>(this.base, method, path, body, timeoutMs);
  }

  navigate(url: string) {
    return this.call<null>('POST', '/url', { url }, 40_000);
  }

  refresh() {
    return this.call<null>('POST', '/refresh', {}, 40_000);
  }

  currentUrl() {
    return this.call<string>('GET', '/url');
  }

  /** Runs `script` (a function body using `arguments`) in the page and returns its JSON-able result. */
  execute<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.call<T>('POST', '/execute/sync', { script, args });
  }

  /** Like execute, but the script ends by calling `arguments[arguments.length - 1](result)`. */
  executeAsync<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.call<T>('POST', '/execute/async', { script, args }, 40_000);
  }

  async findAll(using: 'css selector' | 'xpath', value: string, within?: ElementRef): Promise<ElementRef[]> {
    const path = within ? `/element/${within[ELEMENT_KEY]}/elements` : '/elements';
    return this.call<ElementRef[]>('POST', path, { using, value });
  }

  /** The first element the selector finds, or undefined. */
  async find(using: 'css selector' | 'xpath', value: string, within?: ElementRef): Promise<ElementRef | undefined> {
    return (await this.findAll(using, value, within))[0];
  }

  css(selector: string, within?: ElementRef) {
    return this.find('css selector', selector, within);
  }

  xpath(expression: string, within?: ElementRef) {
    return this.find('xpath', expression, within);
  }

  click(element: ElementRef) {
    return this.call<null>('POST', `/element/${element[ELEMENT_KEY]}/click`, {});
  }

  clear(element: ElementRef) {
    return this.call<null>('POST', `/element/${element[ELEMENT_KEY]}/clear`, {});
  }

  /** Types `text` into the element as key presses (see Keys for special keys). */
  sendKeys(element: ElementRef, text: string) {
    return this.call<null>('POST', `/element/${element[ELEMENT_KEY]}/value`, { text });
  }

  text(element: ElementRef) {
    return this.call<string>('GET', `/element/${element[ELEMENT_KEY]}/text`);
  }

  property<T = unknown>(element: ElementRef, name: string) {
    return this.call<T>('GET', `/element/${element[ELEMENT_KEY]}/property/${encodeURIComponent(name)}`);
  }

  attribute(element: ElementRef, name: string) {
    return this.call<string | null>('GET', `/element/${element[ELEMENT_KEY]}/attribute/${encodeURIComponent(name)}`);
  }

  enabled(element: ElementRef) {
    return this.call<boolean>('GET', `/element/${element[ELEMENT_KEY]}/enabled`);
  }

  displayed(element: ElementRef) {
    return this.call<boolean>('GET', `/element/${element[ELEMENT_KEY]}/displayed`);
  }

  /** Key presses sent to whatever has the focus, e.g. a shortcut. */
  async pressKeys(keys: string[]) {
    const down = keys.map((value) => ({ type: 'keyDown', value }));
    const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
    await this.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }] });
    await this.call('DELETE', '/actions');
  }

  /** Types `text` into whatever has the focus, one key after the other. */
  async typeText(text: string) {
    const actions = [...text].flatMap((value) => [
      { type: 'keyDown', value },
      { type: 'keyUp', value },
    ]);
    await this.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.call('DELETE', '/actions');
  }

  /** A PNG of the window, as bytes. */
  async screenshot(): Promise<Buffer> {
    return Buffer.from(await this.call<string>('GET', '/screenshot'), 'base64');
  }

  /** Ends the session, closing its browser; never throws (the browser may be gone already). */
  async delete(): Promise<void> {
    await this.call('DELETE', '', undefined, 15_000).catch(() => undefined);
  }
}

/** WebDriver's code points for keys that are not text. */
export const Keys = {
  enter: '\uE007',
  tab: '\uE004',
  escape: '\uE00C',
  backspace: '\uE003',
  shift: '\uE008',
  control: '\uE009',
  arrowLeft: '\uE012',
  arrowRight: '\uE014',
} as const;
