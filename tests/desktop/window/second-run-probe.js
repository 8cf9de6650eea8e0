// Second start on the same folders: local storage must have survived; the bridge's refusals; then the window
// closes itself.
const bridge = window.__VANTREL_IPC__;
const out = { storedBefore: localStorage.getItem('window-test') };
const failure = (promise) =>
  promise.then(
    (v) => `answered ${JSON.stringify(v)}`,
    (e) => String(e),
  );
out.closeOther = await failure(bridge.invoke('plugin:window|close', { label: 'other' }));
// Arguments that are not an object close nothing: the probe goes on.
out.closeArray = await failure(bridge.invoke('plugin:window|close', ['main']));
// The setup hook has added the start-at-login module once the window existed.
try {
  out.autostart = await bridge.invoke('plugin:autostart|is_enabled');
} catch (e) {
  out.autostartError = String(e);
}
// Nested deeper than the bridge reads, and larger than it buffers.
let deep = 1;
for (let i = 0; i < 5000; i++) deep = [deep];
out.deep = await failure(bridge.invoke('plugin:sql|load', { db: deep }));
out.large = await failure(
  bridge.invoke('plugin:fs|write_file', new Uint8Array(256 * 1024 * 1024 + 1), {
    path: 'large.bin',
    options: JSON.stringify({ baseDir: 7 }),
  }),
);
// A wrong key is not answered, but the request still ends without a network failure.
out.wrongKey = await fetch('ipc://localhost/plugin%3Asql%7Cload', {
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
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 300);
return out;
