// The built page file and style sheet in Chromium: title, theme colours of the authored classes, bundled typefaces.
// Builds the UI into a temporary folder and serves it with a small static server, so no test host is needed.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { createServer, type Server } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import type { AddressInfo } from 'node:net';
import type { BrowserContext, Page } from 'playwright-core';
import { launchBrowser } from './harness';

const contentTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};

let outDir: string;
let server: Server;
let origin: string;
let context: BrowserContext;
let page: Page;
const requested: string[] = [];

function serve(root: string): Promise<Server> {
  const srv = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    try {
      if (!file.startsWith(root) || !statSync(file).isFile()) throw new Error('not a file');
      res.writeHead(200, { 'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream' });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => srv.listen(0, '127.0.0.1', () => ok(srv)));
}

const computed = (selector: string, property: string) =>
  page.$eval(selector, (el, prop) => getComputedStyle(el).getPropertyValue(prop), property);

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'vantrel-page-'));
  execFileSync('npx', ['vite', 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'], {
    cwd: resolve(__dirname, '../..'),
    stdio: 'inherit',
  });
  server = await serve(outDir);
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  const browser = await launchBrowser();
  context = await browser.newContext();
  page = await context.newPage();
  page.on('request', (r) => requested.push(r.url()));
  await page.goto(origin);
  await page.evaluate(() => {
    const probe = document.createElement('div');
    probe.id = 'probe';
    probe.innerHTML = `
      <button id="btn" class="btn-error">x</button>
      <p id="err" class="form-error">x</p>
      <input id="input" class="input" type="text" />
      <input id="bare" />
      <code id="code">x</code><kbd id="kbd">x</kbd><samp id="samp">x</samp><pre id="pre">x</pre>
      <div id="dashed" class="dashed-primary" style="width: 100px; height: 20px">x</div>
      <div id="centered" class="position-centered" style="position: absolute; width: 100px; height: 40px"></div>
      <div id="pattern" class="bg-pattern"><span id="radial" class="bg-radial-white">x</span></div>
      <div id="dialog" class="dialog-animation position-centered" data-state="open"></div>`;
    document.body.append(probe);
  });
}, 120_000);

afterAll(async () => {
  await context?.close();
  server?.close();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

describe('page file', () => {
  it('has its title, one root element and hashed assets', async () => {
    expect(await page.title()).toBe('Vantrel | Boathouse');
    expect(await page.locator('#root').count()).toBe(1);
    const html = readFileSync(join(outDir, 'index.html'), 'utf8');
    expect(html).toMatch(
      /<script type="module" crossorigin src="\/assets\/index-[\w-]+\.js"><\/script>\s*<link rel="stylesheet" crossorigin href="\/assets\/index-[\w-]+\.css">/,
    );
    expect(html).toContain('<link rel="icon" type="image/svg+xml" href="/favicon.svg" />');
    expect(html).toContain('<html lang="fr">');
  });

  it("runs one script to show the first-run page: the query builder, the forms' rules and the dialogs wait", async () => {
    await page.getByRole('button', { name: /Valider les informations/ }).waitFor();
    const scripts = requested.filter((url) => url.endsWith('.js')).map((url) => url.replace(/^.*\//, ''));
    expect(scripts).toEqual([expect.stringMatching(/^index-[\w-]+\.js$/)]);
    // The form's first use brings its rules and the logbook's code.
    const rules = page.waitForRequest(/\/onboarding-form-schema-[\w-]+\.js$/);
    const logbook = page.waitForRequest(/\/demo-logbook-[\w-]+\.js$/);
    await page.getByLabel('Mot de passe').focus();
    await Promise.all([rules, logbook]);
  });

  it('fetches nothing from another origin', () => {
    expect(requested.length).toBeGreaterThan(0);
    expect(requested.filter((url) => !url.startsWith(origin))).toEqual([]);
  });
});

describe('style sheet', () => {
  it.each([
    ['body', 'background-color', 'rgb(243, 244, 246)'],
    ['body', 'color', 'rgb(31, 41, 55)'],
    ['#btn', 'background-color', 'rgb(153, 27, 27)'],
    ['#btn', 'color', 'rgb(255, 255, 255)'],
    ['#btn', 'border-top-left-radius', '4px'],
    ['#err', 'color', 'rgb(220, 38, 38)'],
    ['#err', 'font-size', '12px'],
    ['#input', 'border-top-color', 'rgb(156, 163, 175)'],
    ['#bare', 'background-color', 'rgb(255, 255, 255)'],
    ['html', 'font-family', 'Roboto, Inter, sans-serif'],
    ['#code', 'font-family', '"Roboto Mono", monospace, mono'],
    ['#kbd', 'font-family', '"Roboto Mono", monospace, mono'],
    ['#samp', 'font-family', '"Roboto Mono", monospace, mono'],
    ['#pre', 'font-family', '"Roboto Mono", monospace, mono'],
    ['#pattern', 'overflow', 'hidden'],
    ['#pattern', 'position', 'relative'],
    ['#pattern', 'background-size', '10% auto'],
    ['#radial', 'background-size', '100% 300%'],
    ['#dialog', 'animation-name', 'enter'],
    ['#dialog', 'animation-duration', '0.15s'],
    ['#dialog', 'transition-duration', '0.2s'],
  ])('%s has %s %s', async (selector, property, value) => {
    expect(await computed(selector, property)).toBe(value);
  });

  it('gives inputs the small shadow', async () => {
    expect(await computed('#input', 'box-shadow')).toMatch(/rgba\(0, 0, 0, 0\.05\) 0px 1px 2px 0px$/);
  });

  it('rings a focused input in steel-blue-500 and keeps the plug-in border colour', async () => {
    await page.focus('#input');
    expect(await computed('#input', 'box-shadow')).toContain('rgb(68, 128, 193) 0px 0px 0px 1px');
    expect(await computed('#input', 'border-top-color')).toBe('rgb(37, 99, 235)');
    await page.focus('#bare');
    expect(await computed('#bare', 'box-shadow')).toContain('rgb(68, 128, 193) 0px 0px 0px 1px');
  });

  it('draws the busy stripes in gray-600 and white, moving for 5s', async () => {
    expect(await computed('#dashed', 'background-image')).toBe(
      'repeating-linear-gradient(-45deg, rgb(75, 85, 99) 0px, rgb(75, 85, 99) 16px, rgba(255, 255, 255, 0.25) 16px, rgba(255, 255, 255, 0.25) 32px)',
    );
    expect(await computed('#dashed', 'animation-name')).toBe('barberpole');
    expect(await computed('#dashed', 'animation-duration')).toBe('5s');
    // In steps: between two the page has nothing to paint.
    expect(await computed('#dashed', 'animation-timing-function')).toBe('steps(50)');
  });

  it('whitens the middle of the wave pattern with a radial gradient', async () => {
    expect(await computed('#pattern', 'background-image')).toMatch(/^url\("data:image\/svg\+xml/);
    expect(await computed('#radial', 'background-image')).toBe(
      'radial-gradient(rgb(255, 255, 255), rgba(255, 255, 255, 0.95) 25%, rgba(255, 255, 255, 0.65) 100%)',
    );
  });

  it('centres a positioned element on its own middle', async () => {
    expect(await computed('#centered', 'transform')).toBe('matrix(1, 0, 0, 1, -50, -20)');
  });

  it('sizes rem from --root-font-size, 16px while unset', async () => {
    await page.evaluate(() => document.documentElement.style.setProperty('--root-font-size', '17px'));
    expect(await computed('#err', 'font-size')).toBe('12.75px');
    expect(await computed('#btn', 'padding-left')).toBe('17px');
    await page.evaluate(() => document.documentElement.style.removeProperty('--root-font-size'));
    expect(await computed('#err', 'font-size')).toBe('12px');
  });
});

describe('typefaces', () => {
  it('loads the nine bundled faces from /assets/', async () => {
    const faces = await page.evaluate(async () => {
      const wanted = ['300', '400', '500', '700']
        .map((w) => `${w} 16px Roboto`)
        .concat(['300', '400', '500', '600', '700'].map((w) => `${w} 16px "Roboto Mono"`));
      await Promise.all(wanted.map((font) => document.fonts.load(font)));
      return [...document.fonts].map((f) => `${f.family.replace(/"/g, '')} ${f.weight} ${f.status}`).sort();
    });
    expect(faces).toEqual([
      'Roboto 300 loaded',
      'Roboto 400 loaded',
      'Roboto 500 loaded',
      'Roboto 700 loaded',
      'Roboto Mono 300 loaded',
      'Roboto Mono 400 loaded',
      'Roboto Mono 500 loaded',
      'Roboto Mono 600 loaded',
      'Roboto Mono 700 loaded',
    ]);
    const fonts = requested.filter((url) => url.endsWith('.woff2'));
    expect(fonts).toHaveLength(9);
    for (const url of fonts) expect(url).toMatch(new RegExp(`^${origin}/assets/roboto-[\\w-]+\\.woff2$`));
  });
});
