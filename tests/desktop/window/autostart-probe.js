// Switches start at login on, then closes the window; the test reads the entry that was written.
const bridge = window.__VANTREL_IPC__;
const out = {};
try {
  out.enable = await bridge.invoke('plugin:autostart|enable');
} catch (e) {
  out.enableError = String(e);
}
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 300);
return out;
