// Getters and setters a page could put on Object.prototype: fetch reads the init's missing members (signal,
// mode...) and the headers' iterator through the prototype chain, so the bridge's key must sit in objects
// without one. Runs `send` with the traps in place; answers its result and what the traps saw of the key.
// Shared by the window's probe (WebKitGTK) and the bridge page test (Chromium).
// eslint-disable-next-line no-unused-vars -- called by the scripts this file is put before
async function withPrototypeTraps(send) {
  const keyHeader = 'Vantrel-Invoke-Key';
  const trapped = [];
  const names = [
    'signal',
    'mode',
    'credentials',
    'cache',
    'redirect',
    'referrer',
    'referrerPolicy',
    'integrity',
    'keepalive',
    'window',
    'priority',
    'duplex',
    'headers',
    'body',
    'method',
    Symbol.iterator,
  ];
  const sees = (value) =>
    value !== null &&
    typeof value === 'object' &&
    Object.keys(value).some(
      (k) => k === keyHeader || (value[k] && typeof value[k] === 'object' && Object.keys(value[k]).includes(keyHeader)),
    );
  for (const name of names) {
    Object.defineProperty(Object.prototype, name, {
      configurable: true,
      get() {
        if (sees(this)) trapped.push(String(name));
        return undefined;
      },
    });
  }
  Object.defineProperty(Object.prototype, keyHeader, {
    configurable: true,
    set() {
      trapped.push('set key');
    },
  });
  try {
    return { result: await send(), trapped };
  } finally {
    for (const name of [...names, keyHeader]) delete Object.prototype[name];
  }
}
