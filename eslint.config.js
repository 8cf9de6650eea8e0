// Lint for the interface, its browser suites and the benches; scripts/check-web.sh runs it and fails on any finding.
// Formatting is Prettier's alone: eslint-config-prettier, last, turns off every rule that would disagree with it.
import js from '@eslint/js';
import prettier from 'eslint-config-prettier';
import checkFile from 'eslint-plugin-check-file';
import importX from 'eslint-plugin-import-x';
import jsxA11y from 'eslint-plugin-jsx-a11y';
import reactHooks from 'eslint-plugin-react-hooks';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const features = ['outings', 'logbook', 'management', 'settings', 'app'];
const folder = (name) => `./web/${name}`;

// The shared layers, each importing only those below it: model and bridge nothing, shell those two, database
// those three (assets are the page's files, which the bottom bar shows). Anything else in web/ is above a layer.
const sharedLayers = [
  { layer: 'model', below: [] },
  { layer: 'bridge', below: [] },
  { layer: 'shell', below: ['model', 'bridge', 'assets'] },
  { layer: 'database', below: ['model', 'shell', 'bridge'] },
];

// Features sit over the shared layers and never import each other, except that the management page of settings
// hosts the tabs of management; app composes everything.
const layering = [
  ...sharedLayers.map(({ layer, below }) => ({
    target: folder(layer),
    from: './web',
    except: [layer, ...below].map((name) => `./${name}`),
    message:
      below.length === 0
        ? `web/${layer} imports no other part of the interface; what it needs belongs in it.`
        : `web/${layer} imports only web/${below.filter((name) => name !== 'assets').join(', web/')}; move what both need down.`,
  })),
  ...features
    .filter((feature) => feature !== 'app')
    .map((feature) => ({
      target: folder(feature),
      from: features
        .filter((other) => other !== feature && !(feature === 'settings' && other === 'management'))
        .map(folder),
      message: 'A feature imports no other feature; web/app composes them, and web/model holds what they share.',
    })),
];

export default tseslint.config(
  {
    ignores: [
      'dist/**',
      'build/**',
      'build-*/**',
      'node_modules/**',
      'tools/node_modules/**',
      'test-results/**',
      // Fixtures served byte for byte, and probe bodies the benches and the window test paste into a page.
      'tests/desktop/fixtures/**',
      'tests/testhost/fixture/**',
      'tests/desktop/window/*-probe.js',
      'bench/desktop-probes/**',
    ],
  },
  js.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    extends: [tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      // The bridge's contract: a failed command rejects with the host's error text, a string, shown as it came.
      '@typescript-eslint/only-throw-error': 'off',
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
      // Async methods that fulfil a promise-returning interface without awaiting anything are that interface's shape.
      '@typescript-eslint/require-await': 'off',
      // react-hook-form's handleSubmit returns a promise the form ignores; it reports its own failures.
      '@typescript-eslint/no-misused-promises': ['error', { checksVoidReturn: { attributes: false } }],
      // Every finding here was String() of an unknown answer or template value, which is meant.
      '@typescript-eslint/no-base-to-string': 'off',
      // A `BoatType | string` parameter says which texts are expected even though string holds them all.
      '@typescript-eslint/no-redundant-type-constituents': 'off',
      // The sheet writers drop the control characters XML cannot carry, so their patterns name them.
      'no-control-regex': 'off',
    },
  },
  {
    files: ['web/**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    // The hooks' own rules; the React Compiler's (refs, set-state-in-effect...) guard a compiler this build does not use.
    rules: { 'react-hooks/rules-of-hooks': 'error', 'react-hooks/exhaustive-deps': 'error' },
  },
  {
    files: ['web/**/*.tsx'],
    ...jsxA11y.flatConfigs.recommended,
  },
  {
    files: ['web/**/*.{ts,tsx}'],
    plugins: { 'import-x': importX },
    settings: {
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: 'tsconfig.json' })],
      // no-cycle follows imports by parsing each module: TypeScript files need TypeScript's parser.
      'import-x/extensions': ['.ts', '.tsx', '.js', '.mjs'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
    },
    rules: {
      'import-x/no-restricted-paths': ['error', { zones: layering }],
      // A cycle runs a module before those it imports are ready; type-only imports are left out.
      'import-x/no-cycle': 'error',
    },
  },
  {
    files: ['web/**/*.{ts,tsx}', 'tests/e2e/**/*.ts', 'tests/webkit/**/*.ts', 'bench/**/*.{ts,mjs}'],
    plugins: { 'check-file': checkFile },
    rules: {
      'check-file/filename-naming-convention': [
        'error',
        { '**/*.{ts,tsx,mjs}': 'KEBAB_CASE' },
        { ignoreMiddleExtensions: true },
      ],
      'check-file/folder-naming-convention': ['error', { 'web/**/': 'KEBAB_CASE' }],
    },
  },
  {
    files: ['**/*.test.{ts,tsx}', 'web/**/testing/**', 'tests/e2e/**', 'tests/webkit/**'],
    // Tests read stored JSON and the page's answers as `any` to compare them with the values they expect.
    rules: {
      '@typescript-eslint/no-unsafe-argument': 'off',
      '@typescript-eslint/no-unsafe-assignment': 'off',
      '@typescript-eslint/no-unsafe-call': 'off',
      '@typescript-eslint/no-unsafe-member-access': 'off',
      '@typescript-eslint/no-unsafe-return': 'off',
      '@typescript-eslint/no-explicit-any': 'off',
      // React's act returns a thenable at run time that its types for a synchronous callback do not show.
      '@typescript-eslint/await-thenable': 'off',
    },
  },
  {
    files: ['**/*.{js,mjs}'],
    // Node scripts whose page.evaluate callbacks run in the browser.
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  prettier,
);
