// The app in WebKitGTK's MiniBrowser, driven over WebDriver against its own loopback test host.
// Each test gets its own host, browser and data; both are closed even when the test fails.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { expect, inject, onTestFinished } from 'vitest';
import { startTestHost, type TestHost } from '../e2e/harness';
import { focusedIn, type FocusProbe } from '../e2e/tab-ring';
import { describeQuery, FIND_SCRIPT, serializeQuery, type NameMatcher, type Query } from './page-queries';
import { Keys, StopWaiting, waitUntil, WebDriverError, WebDriverSession, type ElementRef } from './webdriver';

export const role = (name: string, accessibleName?: NameMatcher, options: { exact?: boolean } = {}): Query => ({
  kind: 'role',
  role: name,
  name: accessibleName,
  exact: options.exact,
});
export const label = (text: NameMatcher, options: { exact?: boolean } = {}): Query => ({
  kind: 'label',
  label: text,
  exact: options.exact,
});
export const text = (value: NameMatcher, options: { exact?: boolean } = {}): Query => ({
  kind: 'text',
  text: value,
  exact: options.exact,
});
export const css = (selector: string, withText?: NameMatcher): Query => ({ kind: 'css', selector, text: withText });

export interface OpenOptions {
  /** Local storage to put in place before the app's stores restore themselves: key -> text. */
  storage?: Record<string, string>;
  /** The web view's time zone, when not Paris. */
  timeZone?: string;
  /** The browser window's outer size, when not 1280×800. */
  windowSize?: { width: number; height: number };
}

// The element's box, or null while a finite animation of it, of an element around it or of one over it (a toast
// sliding in over the bottom bar) is running or yet to start, or while another element covers its centre.
// WebDriver checks what covers the element before it presses, but something still moving can arrive between the
// two, and the press then lands on it.
const STILL_PLACE_SCRIPT = `
  const element = arguments[0];
  const box = element.getBoundingClientRect();
  const over = (other) => {
    const b = other.getBoundingClientRect();
    return b.left < box.right && b.right > box.left && b.top < box.bottom && b.bottom > box.top;
  };
  const moving = document.getAnimations().some((animation) => {
    const target = animation.effect && animation.effect.target;
    if (!target || !(target.contains(element) || over(target))) return false;
    if (animation.effect.getComputedTiming().iterations === Infinity) return false;
    return animation.pending || animation.playState === 'running';
  });
  if (moving) return null;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  // Out of view, WebDriver scrolls it in first and checks there.
  if (x >= 0 && y >= 0 && x < innerWidth && y < innerHeight) {
    const hit = document.elementFromPoint(x, y);
    if (hit && !element.contains(hit)) return null;
  }
  return [box.x, box.y, box.width, box.height].join(' ');
`;

type Target = Query | ElementRef;
const isQuery = (target: Target): target is Query => typeof (target as Query).kind === 'string';

export class WebKitApp {
  constructor(
    readonly host: TestHost,
    readonly browser: WebDriverSession,
  ) {}

  /** Every element the query finds now, in document order. */
  findAll(query: Query, within?: ElementRef, includeHidden = false): Promise<ElementRef[]> {
    return this.browser.execute<ElementRef[]>(FIND_SCRIPT, serializeQuery(query), within ?? null, includeHidden);
  }

  async count(query: Query, within?: ElementRef) {
    return (await this.findAll(query, within)).length;
  }

  /** Waits for the first element the query finds; fails with the query and the page's text. */
  async get(query: Query, within?: ElementRef, timeoutMs = 10_000): Promise<ElementRef> {
    try {
      return await waitUntil(async () => (await this.findAll(query, within))[0], describeQuery(query), timeoutMs);
    } catch (error) {
      const page = await this.pageText().catch((why: unknown) => `(page text unavailable: ${String(why)})`);
      throw new Error(`${(error as Error).message}\npage text:\n${page.slice(0, 1500)}`);
    }
  }

  /** Waits until the query finds nothing. */
  async waitForGone(query: Query, within?: ElementRef, timeoutMs = 10_000) {
    await waitUntil(
      async () => (await this.findAll(query, within)).length === 0,
      `${describeQuery(query)} to go`,
      timeoutMs,
    );
  }

  private resolve(target: Target, within?: ElementRef) {
    return isQuery(target) ? this.get(target, within) : Promise.resolve(target);
  }

  /**
   * A real click on the element (WebDriver scrolls it into view and checks it can be hit). While
   * something covers it, such as a toast over the bottom bar, the click is tried again. It waits first
   * until the element stands still: WebDriver aims at the element's centre, then presses and releases
   * there, and an element that an animation still moves (a dialog coming in, whose animation a loaded
   * machine can hold back until its first frame) can leave the point between the two.
   */
  async click(target: Target, within?: ElementRef, timeoutMs = 10_000) {
    const element = await this.resolve(target, within);
    let lastPlace: string | null = null;
    await waitUntil(
      async () => {
        const place = await this.browser.execute<string | null>(STILL_PLACE_SCRIPT, element).catch((error: unknown) => {
          throw new StopWaiting(error);
        });
        const still = place !== null && place === lastPlace;
        lastPlace = place;
        if (!still) return false;
        try {
          await this.browser.click(element);
          return true;
        } catch (error) {
          const retry =
            error instanceof WebDriverError &&
            ['element click intercepted', 'element not interactable'].includes(error.code);
          if (!retry) throw new StopWaiting(error);
          throw error;
        }
      },
      'the element to stand still and take a click',
      timeoutMs,
      50,
    );
    return element;
  }

  /** Empties the field, then types `value` key by key. */
  async fill(target: Target, value: string, within?: ElementRef) {
    const element = await this.resolve(target, within);
    await this.browser.clear(element);
    if (value) await this.browser.sendKeys(element, value);
    return element;
  }

  /**
   * Types a date (YYYY-MM-DD) or date and time (YYYY-MM-DDTHH:mm) into a date field the way a
   * French user does in WebKit's segmented field: day, month, year, hours, minutes, Tab between
   * them (WebKit does not move to the next segment by itself when keys are sent).
   */
  async fillDate(target: Target, value: string, within?: ElementRef) {
    const match = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}))?$/.exec(value);
    if (!match) throw new Error(`not a date text: ${value}`);
    const [, year, month, day, hours, minutes] = match;
    const segments = hours === undefined ? [day, month, year] : [day, month, year, hours, minutes];
    const element = await this.resolve(target, within);
    await this.browser.clear(element);
    await this.browser.sendKeys(element, segments.join(Keys.tab));
    return element;
  }

  /** Chooses the option whose value is `value` by clicking it, as WebDriver does for selects. */
  async selectOption(target: Target, value: string, within?: ElementRef) {
    const select = await this.resolve(target, within);
    const option = await this.browser.css(`option[value="${value.replace(/["\\]/g, '\\$&')}"]`, select);
    if (!option) throw new Error(`no option with value ${value}`);
    await this.browser.click(option);
    await waitUntil(async () => (await this.value(select)) === value, `the select to hold ${value}`);
  }

  value(element: ElementRef) {
    return this.browser.property<string>(element, 'value');
  }

  textOf(element: ElementRef) {
    return this.browser.execute<string>('return arguments[0].textContent;', element);
  }

  pageText() {
    return this.browser.execute<string>('return document.body ? document.body.innerText : "";');
  }

  /** The probe of a layer for `expectTabRing`: Tab by WebDriver's keys, the focus read in the page. */
  tabProbe(layer: ElementRef): FocusProbe {
    return {
      tab: (shift) => this.browser.pressKeys(shift ? [Keys.shift, Keys.tab] : [Keys.tab]),
      focused: () => this.browser.execute(`return (${focusedIn.toString()})(arguments[0]);`, layer),
    };
  }

  /** Gives the element the focus, as Tab would reach it. */
  focus(element: ElementRef) {
    return this.browser.execute('arguments[0].focus();', element);
  }

  isFocused(element: ElementRef) {
    return this.browser.execute<boolean>('return document.activeElement === arguments[0];', element);
  }

  /** The text of what describes the element (its aria-describedby), lines joined by " | ". */
  description(element: ElementRef) {
    return this.browser.execute<string>(
      `return (arguments[0].getAttribute('aria-describedby') || '').split(' ')
         .map((id) => document.getElementById(id)).filter(Boolean)
         .map((line) => line.textContent.trim()).join(' | ');`,
      element,
    );
  }

  /** The `state` of a persisted store, read from local storage. */
  storedState<T = any>(key: string): Promise<T> {
    return this.browser.execute<T>(
      'const raw = localStorage.getItem(arguments[0]); return raw === null ? null : JSON.parse(raw).state;',
      key,
    );
  }

  /** Reloads the page, as a restart of the window would, and waits for the app to draw. */
  async reload() {
    await this.browser.refresh();
    await this.waitForApp();
  }

  async waitForApp() {
    await waitUntil(
      () =>
        this.browser.execute<boolean>(
          'const r = document.getElementById("root"); return !!r && r.childElementCount > 0;',
        ),
      'the app to draw',
      20_000,
    );
  }

  /** Keeps a screenshot and the page's text beside the build, for a failed test. */
  async saveFailure(testName: string, failure?: unknown) {
    const folder = resolve(process.env.BUILD_DIR ?? 'build', 'webkit-failures');
    const base =
      testName
        .replace(/[^\p{L}\p{N}]+/gu, '-')
        .replace(/^-|-$/g, '')
        .slice(0, 120) || 'test';
    try {
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, `${base}.png`), await this.browser.screenshot());
      const why = failure instanceof Error ? (failure.stack ?? failure.message) : String(failure ?? '');
      writeFileSync(join(folder, `${base}.txt`), `${why}\n\npage text:\n${await this.pageText()}`);
      console.error(`[webkit] failure screenshot: ${join(folder, `${base}.png`)}`);
    } catch (error) {
      console.error(`[webkit] no failure screenshot: ${(error as Error).message}`);
    }
  }

  private closing: Promise<void> | undefined;

  /** Ends the browser session and the test host; safe to call more than once. */
  close(): Promise<void> {
    this.closing ??= (async () => {
      await this.browser.delete();
      await this.host.stop();
    })();
    return this.closing;
  }
}

/** Starts a test host, opens a MiniBrowser session on it and seeds local storage when asked. */
export async function openWebKitApp(options: OpenOptions = {}): Promise<WebKitApp> {
  const host = await startTestHost();
  let browser: WebDriverSession | undefined;
  try {
    const browserArgs = options.timeZone ? [`--time-zone=${options.timeZone}`] : [];
    browser = await WebDriverSession.create(inject('webdriverUrl'), { browserArgs, windowSize: options.windowSize });
    const app = new WebKitApp(host, browser);
    await browser.navigate(host.url);
    if (options.storage) {
      await browser.execute(
        'localStorage.clear(); for (const [k, v] of arguments[0]) localStorage.setItem(k, v);',
        Object.entries(options.storage),
      );
      await browser.refresh();
    }
    await app.waitForApp();
    return app;
  } catch (error) {
    await browser?.delete();
    await host.stop();
    throw error;
  }
}

/** Runs `body` on a freshly opened app; on failure keeps a screenshot; always closes the app. */
export async function withWebKitApp(options: OpenOptions, body: (app: WebKitApp) => Promise<void>) {
  const app = await openWebKitApp(options);
  // Also when the test runs out of time while a step still hangs.
  onTestFinished(() => app.close());
  try {
    await body(app);
  } catch (error) {
    await app.saveFailure(expect.getState().currentTestName ?? 'webkit test', error);
    throw error;
  } finally {
    await app.close();
  }
}
