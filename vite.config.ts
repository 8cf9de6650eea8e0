// Builds the user interface into dist/, which the host embeds.
// Nothing here may fetch from the network at build or run time.
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { readFileSync } from 'node:fs';

const app = JSON.parse(readFileSync(new URL('./config/app.json', import.meta.url), 'utf8')) as { version: string };

export default defineConfig({
  plugins: [react()],
  resolve: { alias: { '@': fileURLToPath(new URL('./web', import.meta.url)) } },
  define: { __APP_VERSION__: JSON.stringify(app.version) },
  build: { outDir: 'dist', emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 4096 },
});
