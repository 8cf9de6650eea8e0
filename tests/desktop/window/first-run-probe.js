// Runs in the loaded page of the test build (the body of an async function); its result is printed as JSON.
const bridge = window.__VANTREL_IPC__;
const out = {
  flag: window.__VANTREL_DESKTOP__ === true,
  origin: location.origin,
  label: bridge && bridge.label,
  visibleBridgeKeys: bridge ? Object.keys(bridge).sort() : [],
  title: document.title,
};
// withPrototypeTraps comes from tests/support/prototype-traps.js, put before this probe by the window test.
try {
  const traps = await withPrototypeTraps(() => bridge.invoke('plugin:sql|load', { db: 'sqlite:main.db' }));
  out.load = traps.result;
  out.prototypeSawKey = traps.trapped;
} catch (e) {
  out.loadError = String(e);
}
try {
  await bridge.invoke('plugin:window|set_title', { label: 'main', value: 'changed' });
  out.setTitle = 'answered';
} catch (e) {
  out.setTitleError = String(e);
}
// Scripts the bundle loads only on demand (the pages, the dialogs, the demo's generator), and those they load in
// turn, are embedded and served too.
const bundle = document.querySelector('script[type="module"][src]').src;
const scriptsNamedIn = (text) => [...new Set(text.match(/\.\/[\w.-]+\.js/g) ?? [])];
const lazy = scriptsNamedIn(await (await fetch(bundle)).text());
out.lazyScripts = [];
for (let at = 0; at < lazy.length; at++) {
  const name = lazy[at];
  const answer = await fetch(new URL(name, bundle));
  const text = await answer.text();
  out.lazyScripts.push({ name, status: answer.status, type: answer.headers.get('content-type'), bytes: text.length });
  for (const next of scriptsNamedIn(text)) if (!lazy.includes(next)) lazy.push(next);
}
// A page taller than the window: its scrollbar stays drawn beside the content, where an overlay one would take no
// width and fade in and out over it.
const tall = Object.assign(document.createElement('div'), { style: 'height: 300vh' });
document.body.append(tall);
await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
out.pageOverflows = document.documentElement.scrollHeight > innerHeight;
out.scrollbarWidth = innerWidth - document.documentElement.clientWidth;
tall.remove();
out.storedBefore = localStorage.getItem('window-test');
localStorage.setItem('window-test', 'kept across restarts');
// A navigation away from the app origin must be refused: the page stays where it is.
location.href = 'https://example.org/';
await new Promise((resolve) => setTimeout(resolve, 500));
out.originAfterNavigation = location.origin;
// Close after the result has gone out, as the page's own "leave" does.
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 300);
return out;
