// The injected bridge and host flag in a real page (Debian's Chromium), against the loopback test host:
// what the page can see, how answers settle the promises, and the file write with a Unicode name.
// Run by CTest: node tests/testhost/bridge_page_test.mjs <vantrel-testhost> <fixture folder>
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { get, request } from 'node:http';
import assert from 'node:assert/strict';
import { launchChromium, startTestHostProcess } from './start-testhost.mjs';

const [exe, fixture] = process.argv.slice(2);
const dir = mkdtempSync(join(tmpdir(), 'vantrel-bridge-page-'));
const { host, url, exited, output } = await startTestHostProcess(exe, dir, fixture);
const browser = await launchChromium();
// The key as the host serves it (Node does not resolve *.localhost, so the Host header names the page).
const served = await new Promise((ok, fail) => {
  const u = new URL(url);
  get({ host: '127.0.0.1', port: u.port, path: '/', headers: { Host: u.host } }, (res) => {
    let body = '';
    res
      .setEncoding('utf8')
      .on('data', (c) => (body += c))
      .on('end', () => ok(body));
  }).on('error', fail);
});
// A JavaScript string literal, in which "<" and ">" come escaped.
const keyLiteral = /var key = ("[^"]+")/.exec(served)[1];
const key = JSON.parse(keyLiteral);
let failed = false;
const check = async (name, fn) => {
  try {
    await fn();
    console.log(`ok - ${name}`);
  } catch (e) {
    failed = true;
    console.log(`not ok - ${name}\n  ${String(e.message ?? e).replaceAll('\n', '\n  ')}`);
  }
};

try {
  const page = await browser.newPage();
  await page.goto(url);

  await check("the flag and the bridge exist before the page's first script, and cannot be replaced", async () => {
    const seen = await page.evaluate(() => {
      const before = window.firstPageScriptSaw;
      try {
        window.__VANTREL_IPC__ = null;
      } catch {
        /* refused, as it must be */
      }
      try {
        window.__VANTREL_DESKTOP__ = false;
      } catch {
        /* refused, as it must be */
      }
      const ipc = window.__VANTREL_IPC__;
      return {
        before,
        flag: window.__VANTREL_DESKTOP__,
        label: ipc.label,
        frozen: Object.isFrozen(ipc),
        members: Object.getOwnPropertyNames(ipc).sort(),
      };
    });
    assert.deepEqual(seen, { before: 'object', flag: true, label: 'main', frozen: true, members: ['invoke', 'label'] });
  });

  await check('the key is in no property and no element the page can read', async () => {
    const exposed = await page.evaluate((k) => {
      const texts = [
        JSON.stringify(window.__VANTREL_IPC__),
        Object.keys(window).join(','),
        document.documentElement.outerHTML,
      ];
      return texts.filter((t) => t.includes(k)).length;
    }, key);
    assert.equal(exposed, 0);
  });

  await check('a success resolves with the JSON result', async () => {
    const got = await page.evaluate(async () => {
      const ipc = window.__VANTREL_IPC__;
      const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:main.db' });
      const rows = await ipc.invoke('plugin:sql|select', { db, query: 'SELECT COUNT(*) as count', values: [] });
      return { db, rows };
    });
    assert.deepEqual(got, { db: 'sqlite:main.db', rows: [{ count: 1 }] });
  });

  await check('a refusal rejects with the plain text, not an Error', async () => {
    const got = await page.evaluate(() =>
      window.__VANTREL_IPC__.invoke('plugin:window|set_title', { title: 'x' }).then(
        () => 'resolved',
        (e) => ({ type: typeof e, text: e }),
      ),
    );
    assert.deepEqual(got, { type: 'string', text: 'Command plugin:window|set_title not allowed by ACL' });
  });

  await check('a replaced fetch never sees the key', async () => {
    const got = await page.evaluate(async () => {
      const seen = [];
      window.fetch = (...args) => {
        seen.push(args);
        return Promise.reject(new Error('replaced'));
      };
      const db = await window.__VANTREL_IPC__.invoke('plugin:sql|load', { db: 'sqlite:main.db' });
      return { db, calls: seen.length };
    });
    assert.deepEqual(got, { db: 'sqlite:main.db', calls: 0 });
  });

  await check('no getter or setter the page puts on Object.prototype sees the key', async () => {
    await page.addScriptTag({
      content: readFileSync(new URL('../support/prototype-traps.js', import.meta.url), 'utf8'),
    });
    const got = await page.evaluate(() =>
      window.withPrototypeTraps(() => window.__VANTREL_IPC__.invoke('plugin:sql|load', { db: 'sqlite:main.db' })),
    );
    assert.deepEqual(got, { result: 'sqlite:main.db', trapped: [] });
  });

  await check("answers name the page's own origin alone: another origin gets no CORS header", async () => {
    const port = new URL(url).port;
    const ask = (method, origin) =>
      new Promise((ok, fail) => {
        const r = request(
          {
            host: '127.0.0.1',
            port,
            method,
            path: '/plugin%3Asql%7Cload',
            headers: {
              Host: `ipc.localhost:${port}`,
              Origin: origin,
              'Content-Type': 'application/json',
              'Vantrel-Invoke-Key': key,
              'Vantrel-Callback': '1',
              'Vantrel-Error': '2',
            },
          },
          (res) => {
            let body = '';
            res
              .setEncoding('utf8')
              .on('data', (c) => (body += c))
              .on('end', () =>
                ok({ status: res.statusCode, allow: res.headers['access-control-allow-origin'] ?? null, body }),
              );
          },
        );
        r.on('error', fail);
        r.end(method === 'POST' ? '{"db":"sqlite:main.db"}' : undefined);
      });
    const own = new URL(url).origin;
    assert.deepEqual(await ask('POST', own), { status: 200, allow: own, body: '"sqlite:main.db"' });
    assert.deepEqual(await ask('POST', 'http://evil.localhost:' + port), {
      status: 400,
      allow: null,
      body: 'Command plugin:sql|load not allowed by ACL',
    });
    assert.equal((await ask('OPTIONS', 'https://evil.example')).allow, null);
    assert.equal((await ask('OPTIONS', own)).allow, own);
  });

  await check('bytes with a percent-encoded Unicode name land in the Downloads folder', async () => {
    const got = await page.evaluate(() =>
      window.__VANTREL_IPC__.invoke('plugin:fs|write_file', new TextEncoder().encode('a;b\n'), {
        path: encodeURIComponent('Séances ⛵.csv'),
        options: JSON.stringify({ baseDir: 7 }),
      }),
    );
    assert.equal(got, null);
    assert.equal(readFileSync(join(dir, 'Downloads', 'Séances ⛵.csv'), 'utf8'), 'a;b\n');
  });

  await check("a wrong key is ignored: the request ends quietly and the bridge's promise stays pending", async () => {
    // A second bridge, as the host builds it, but with another key and under another name.
    const script = /<script>\n([\s\S]*?var key = [\s\S]*?)<\/script>/
      .exec(served)[1]
      .replace(`var key = ${keyLiteral}`, 'var key = "not-the-key"')
      .replaceAll('"__VANTREL_IPC__"', '"__WRONG_KEY_IPC__"')
      .replace(/Object\.defineProperty\(window, "__VANTREL_DESKTOP__"[\s\S]*?\}\);\n/, '');
    const port = new URL(url).port;
    const fresh = await browser.newPage(); // the page above has its fetch replaced
    await fresh.goto(url);
    const got = await fresh.evaluate(
      async ({ script, port }) => {
        const unhandled = [];
        window.addEventListener('unhandledrejection', (e) => unhandled.push(String(e.reason)));
        (0, eval)(script);
        let settled = 'pending';
        window.__WRONG_KEY_IPC__.invoke('plugin:sql|load', { db: 'sqlite:main.db' }).then(
          (v) => {
            settled = `resolved ${v}`;
          },
          (e) => {
            settled = `rejected ${e}`;
          },
        );
        // The same request by hand: once it has its answer, so has the bridge's, sent before it.
        const raw = await fetch(`http://ipc.localhost:${port}/plugin%3Asql%7Cload`, {
          method: 'POST',
          headers: {
            'Content-Type': 'application/json',
            'Vantrel-Invoke-Key': 'not-the-key',
            'Vantrel-Callback': '1',
            'Vantrel-Error': '2',
          },
          body: '{"db":"sqlite:main.db"}',
        }).then(
          (r) => r.status,
          (e) => `failed: ${e.message}`,
        );
        await new Promise((done) => setTimeout(done, 200));
        return { raw, settled, unhandled };
      },
      { script, port },
    );
    await fresh.close();
    assert.deepEqual(got, { raw: 204, settled: 'pending', unhandled: [] });
  });

  await check('a page of another origin is refused by the grant', async () => {
    const other = await browser.newPage();
    await other.goto('about:blank');
    const port = new URL(url).port;
    const got = await other.evaluate(
      async ({ port, key }) => {
        const r = await fetch(`http://ipc.localhost:${port}/plugin%3Asql%7Cload`, {
          method: 'POST',
          headers: {
            'Content-Type': 'application/json',
            'Vantrel-Invoke-Key': key,
            'Vantrel-Callback': '1',
            'Vantrel-Error': '2',
          },
          body: '{"db":"sqlite:main.db"}',
        }).catch((e) => ({ status: 0, text: async () => e.message }));
        return { status: r.status };
      },
      { port, key },
    );
    // Either the browser keeps the answer from the page, or the host refuses it: never a 200 it can read.
    assert.notEqual(got.status, 200);
    await other.close();
  });

  await check('a refused link with target _blank is not followed and leaves no unhandled rejection', async () => {
    const got = await page.evaluate(async () => {
      const unhandled = [];
      const note = (e) => unhandled.push(String(e.reason));
      window.addEventListener('unhandledrejection', note);
      const link = Object.assign(document.createElement('a'), { href: 'https://-refused/', target: '_blank' });
      document.body.append(link);
      const click = new MouseEvent('click', { bubbles: true, cancelable: true });
      link.dispatchEvent(click);
      await new Promise((done) => setTimeout(done, 500));
      link.remove();
      window.removeEventListener('unhandledrejection', note);
      return { prevented: click.defaultPrevented, unhandled };
    });
    assert.deepEqual(got, { prevented: true, unhandled: [] });
    assert.doesNotMatch(output(), /\nopen https:\/\/-refused/);
  });

  await check('closing window "main" ends the host with 0', async () => {
    await page.evaluate(() => {
      window.__VANTREL_IPC__.invoke('plugin:window|close', { label: 'main' }).catch(() => {});
    });
    const code = await Promise.race([exited, new Promise((r) => setTimeout(() => r('timeout'), 10_000))]);
    assert.equal(code, 0);
    assert.match(output(), /\nwindow closed\n/);
  });
} finally {
  await browser.close();
  if (host.exitCode === null) host.kill('SIGTERM');
  await exited;
  rmSync(dir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
