// Builds the user interface into dist/, which the host embeds.
// Nothing here may fetch from the network at build or run time.
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { readFileSync, writeFileSync } from 'node:fs';
import type { Plugin } from 'vite';

const app = JSON.parse(readFileSync(new URL('./config/app.json', import.meta.url), 'utf8')) as { version: string };

// With VANTREL_BUNDLED_MODULES set (by the CMake build), the path of every module the bundle holds is written
// there, one a line: the package's copyright file names the libraries whose code it embeds from them.
function bundledModules(): Plugin {
  return {
    name: 'vantrel-bundled-modules',
    generateBundle() {
      const out = process.env.VANTREL_BUNDLED_MODULES;
      if (out) writeFileSync(out, [...this.getModuleIds()].sort().join('\n') + '\n');
    },
  };
}

export default defineConfig({
  plugins: [react(), bundledModules()],
  resolve: { alias: { '@': fileURLToPath(new URL('./web', import.meta.url)) } },
  define: { __APP_VERSION__: JSON.stringify(app.version) },
  build: { outDir: 'dist', emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 4096 },
});
