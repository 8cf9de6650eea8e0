// End-to-end tests in WebKitGTK (the users' engine): MiniBrowser over WebDriver, against the test host.
// One browser at a time: the files run one after another on one private X display.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['tests/webkit/**/*.test.ts'],
    environment: 'node',
    globalSetup: ['tests/webkit/global-setup.ts'],
    testTimeout: 120_000,
    hookTimeout: 90_000,
    teardownTimeout: 30_000,
    fileParallelism: false,
    maxWorkers: 1,
    env: { TZ: 'Europe/Paris' },
    // A dialog's exit animation and a loaded machine can outlast the default second of expect.poll.
    expect: { poll: { timeout: 10_000 } },
  },
});
