// Once per run: a private X display and one WebKitWebDriver on it, handed to the test files.
// Both are stopped at teardown, and also when the run ends early on a signal or an exit.
import type { TestProject } from 'vitest/node';
import { startVirtualDisplay, type VirtualDisplay } from './display';
import { startWebKitWebDriver, type DriverProcess } from './webdriver';

declare module 'vitest' {
  export interface ProvidedContext {
    webdriverUrl: string;
  }
}

/** The web view's environment as a French user in Paris would have it. */
export const browserEnvironment = (display: string): NodeJS.ProcessEnv => ({
  ...process.env,
  DISPLAY: display,
  TZ: 'Europe/Paris',
  LANG: 'fr_FR.UTF-8',
  LANGUAGE: 'fr_FR:fr',
  LC_ALL: '',
  // No GPU here; software rendering keeps the web process from probing for one.
  WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  LIBGL_ALWAYS_SOFTWARE: '1',
});

export default async function setup(project: TestProject) {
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
