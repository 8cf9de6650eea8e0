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

// The demo's English names and streets: the fake-data generator's own English lists for these two, taken from its
// locale at build time. Its whole English locale is 288 KB, parsed while the demo's busy look waits.
const englishNamesId = 'virtual:english-names';
function englishNames(): Plugin {
  const pick = <T extends object>(from: T, keys: (keyof T)[]) =>
    Object.fromEntries(keys.filter((key) => from[key] !== undefined).map((key) => [key, from[key]]));
  return {
    name: 'vantrel-english-names',
    resolveId: (source) => (source === englishNamesId ? `\0${englishNamesId}` : undefined),
    async load(id) {
      if (id !== `\0${englishNamesId}`) return undefined;
      const { en } = await import('@faker-js/faker');
      const names = {
        person: pick(en.person!, ['first_name', 'last_name', 'last_name_pattern', 'name', 'prefix', 'suffix']),
        location: pick(en.location!, ['street_name', 'street_pattern', 'street_suffix']),
      };
      return `export default ${JSON.stringify(names)};`;
    },
  };
}

export default defineConfig({
  plugins: [react(), bundledModules(), englishNames()],
  resolve: { alias: { '@': fileURLToPath(new URL('./web', import.meta.url)) } },
  define: { __APP_VERSION__: JSON.stringify(app.version) },
  build: { outDir: 'dist', emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 4096 },
});
