// Once per run: a private X display and one WebKitWebDriver on it, handed to the test files.
// Both are stopped at teardown, and also when the run ends early on a signal or an exit.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { TestProject } from 'vitest/node';
import { testHostPath } from '../e2e/harness';
import { startVirtualDisplay, type VirtualDisplay } from './display';
import { MINIBROWSER, startWebKitWebDriver, type DriverProcess } from './webdriver';

declare module 'vitest' {
  export interface ProvidedContext {
    webdriverUrl: string;
  }
}

const FRENCH = 'fr_FR.UTF-8';

/**
 * WebKitGTK takes its language from the C locale, so French must exist as a compiled locale.
 * When the system lacks it, it is compiled once into the build folder and found through LOCPATH.
 */
function frenchLocaleEnvironment(): NodeJS.ProcessEnv {
  const installed = execFileSync('locale', ['-a'], { encoding: 'utf8' }).split('\n');
  if (installed.some((name) => name.toLowerCase().replace('-', '') === 'fr_fr.utf8')) return {};
  const folder = resolve(process.env.BUILD_DIR ?? 'build', 'webkit-locale');
  if (!existsSync(join(folder, FRENCH, 'LC_CTYPE'))) {
    mkdirSync(folder, { recursive: true });
    try {
      // -c: warnings about the definition do not stop it from writing the locale.
      execFileSync('localedef', ['-c', '-i', 'fr_FR', '-f', 'UTF-8', join(folder, FRENCH)], {
        stdio: 'ignore',
        timeout: 60_000,
      });
    } catch {
      // Judged by its output below.
    }
    if (!existsSync(join(folder, FRENCH, 'LC_CTYPE'))) {
      throw new Error(`cannot compile the ${FRENCH} locale into ${folder}: install the Debian package locales`);
    }
  }
  return { LOCPATH: folder };
}

/**
 * The web view's environment as a French user in Paris would have it, painting as the program's own web view
 * does: on the CPU. Painting on the GPU, where the GL is Mesa's software one (as under Xvfb), the web process
 * now and then crashed inside LLVM while compiling shaders, and the page under test went with it.
 */
export function browserEnvironment(display: string): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    ...frenchLocaleEnvironment(),
    DISPLAY: display,
    TZ: 'Europe/Paris',
    LANG: FRENCH,
    LANGUAGE: 'fr_FR:fr',
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1',
  };
  // Without compositing, WebKitGTK never answers a screenshot.
  delete env.WEBKIT_DISABLE_COMPOSITING_MODE;
  delete env.LC_ALL;
  delete env.LC_CTYPE;
  delete env.LC_MESSAGES;
  return env;
}

export default async function setup(project: TestProject) {
  if (!existsSync(testHostPath)) {
    throw new Error(
      `${testHostPath} is missing: build the target vantrel-testhost and set BUILD_DIR to its build folder`,
    );
  }
  if (!existsSync(MINIBROWSER))
    throw new Error(`${MINIBROWSER} is missing: install the Debian package webkit2gtk-driver`);

  // Screenshots of failures are kept per run; those of an earlier run would mislead.
  rmSync(resolve(process.env.BUILD_DIR ?? 'build', 'webkit-failures'), { recursive: true, force: true });

  let display: VirtualDisplay | undefined;
  let driver: DriverProcess | undefined;
  const groups: number[] = [];

  // Last resort when the run is cut short: end both process groups synchronously.
  const killNow = () => {
    for (const pid of groups.splice(0)) {
      try {
        process.kill(-pid, 'SIGKILL');
      } catch {
        // Already gone.
      }
    }
  };
  const onSignal = (signal: NodeJS.Signals) => {
    killNow();
    process.off(signal, onSignal);
    if (process.listenerCount(signal) === 0) process.kill(process.pid, signal);
  };
  process.on('exit', killNow);
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'] as const) process.on(signal, onSignal);

  const teardown = async () => {
    await driver?.stop();
    await display?.stop();
    groups.splice(0);
    process.off('exit', killNow);
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'] as const) process.off(signal, onSignal);
  };

  try {
    display = await startVirtualDisplay();
    groups.push(display.pid);
    driver = await startWebKitWebDriver(browserEnvironment(display.display));
    groups.push(driver.pid);
  } catch (error) {
    await teardown();
    throw error;
  }
  project.provide('webdriverUrl', driver.url);
  return teardown;
}
