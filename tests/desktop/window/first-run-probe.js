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
// Scripts the bundle loads only on demand (the demo's generator) are embedded and served too.
const bundle = document.querySelector('script[type="module"][src]').src;
const lazy = [...new Set((await (await fetch(bundle)).text()).match(/\.\/[\w-]+\.js/g) ?? [])];
out.lazyScripts = await Promise.all(
  lazy.map(async (name) => {
    const answer = await fetch(new URL(name, bundle));
    return {
      name,
      status: answer.status,
      type: answer.headers.get('content-type'),
      bytes: (await answer.text()).length,
    };
  }),
);
out.storedBefore = localStorage.getItem('window-test');
localStorage.setItem('window-test', 'kept across restarts');
// A navigation away from the app origin must be refused: the page stays where it is.
location.href = 'https://example.org/';
await new Promise((resolve) => setTimeout(resolve, 500));
out.originAfterNavigation = location.origin;
// Close after the result has gone out, as the page's own "leave" does.
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 300);
return out;
