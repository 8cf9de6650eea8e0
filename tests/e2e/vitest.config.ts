// End-to-end tests: the built user interface in Debian's Chromium, against the loopback test host.
import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['tests/e2e/**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: true,
    // Each file runs its own test host and Chromium: two cores per file keeps the time limits honest.
    maxWorkers: Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2))),
    env: { TZ: 'Europe/Paris' },
    // A dialog's exit animation and a loaded machine can outlast the default second of expect.poll.
    expect: { poll: { timeout: 10_000 } },
  },
});
