// Runs in the loaded page of the test build (the body of an async function); its result is printed as JSON.
const bridge = window.__VANTREL_IPC__;
const out = {
  flag: window.__VANTREL_DESKTOP__ === true,
  origin: location.origin,
  label: bridge && bridge.label,
  visibleBridgeKeys: bridge ? Object.keys(bridge).sort() : [],
  title: document.title,
};
// Getters and setters a page could put on Object.prototype: fetch reads the init's missing members (signal,
// mode...) and the headers' iterator through the prototype chain, so the key must sit in objects without one.
const keyHeader = 'Vantrel-Invoke-Key';
const trapped = [];
const traps = ['signal', 'mode', 'credentials', 'cache', 'redirect', 'referrer', 'referrerPolicy', 'integrity',
  'keepalive', 'window', 'priority', 'duplex', 'headers', 'body', 'method', Symbol.iterator];
const sees = (value) => value !== null && typeof value === 'object' && Object.keys(value).some((k) => k === keyHeader ||
  (value[k] && typeof value[k] === 'object' && Object.keys(value[k]).includes(keyHeader)));
for (const name of traps) {
  Object.defineProperty(Object.prototype, name, {
    configurable: true,
    get() { if (sees(this)) trapped.push(String(name)); return undefined; },
  });
}
Object.defineProperty(Object.prototype, keyHeader, { configurable: true, set() { trapped.push('set key'); } });
try { out.load = await bridge.invoke('plugin:sql|load', { db: 'sqlite:main.db' }); } catch (e) { out.loadError = String(e); }
for (const name of [...traps, keyHeader]) delete Object.prototype[name];
out.prototypeSawKey = trapped;
try { await bridge.invoke('plugin:window|set_title', { label: 'main', value: 'changed' }); out.setTitle = 'answered'; }
catch (e) { out.setTitleError = String(e); }
// Scripts the bundle loads only on demand (the demo's generator) are embedded and served too.
const bundle = document.querySelector('script[type="module"][src]').src;
const lazy = [...new Set((await (await fetch(bundle)).text()).match(/\.\/[\w-]+\.js/g) ?? [])];
out.lazyScripts = await Promise.all(lazy.map(async (name) => {
  const answer = await fetch(new URL(name, bundle));
  return { name, status: answer.status, type: answer.headers.get('content-type'), bytes: (await answer.text()).length };
}));
out.storedBefore = localStorage.getItem('window-test');
localStorage.setItem('window-test', 'kept across restarts');
// A navigation away from the app origin must be refused: the page stays where it is.
location.href = 'https://example.org/';
await new Promise((resolve) => setTimeout(resolve, 500));
out.originAfterNavigation = location.origin;
// Close after the result has gone out, as the page's own "leave" does.
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 300);
return out;
