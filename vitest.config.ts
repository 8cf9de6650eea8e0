// Unit and component tests of the user interface; they sit beside their code.
import { defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config';

export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      globals: true,
      environment: 'jsdom',
      include: ['web/**/*.test.{ts,tsx}'],
      setupFiles: ['web/test-setup.ts'],
      env: { TZ: 'Europe/Paris' },
      // Component tests drive real dialogs and a real SQLite shell; a loaded machine needs the margin.
      testTimeout: 30_000,
      hookTimeout: 30_000,
    },
  }),
);
