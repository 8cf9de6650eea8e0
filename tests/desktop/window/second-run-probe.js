// Second start on the same folders: local storage must have survived; then the window closes itself.
const bridge = window.__VANTREL_IPC__;
const out = { storedBefore: localStorage.getItem('window-test') };
try { await bridge.invoke('plugin:window|close', { label: 'other' }); out.closeOther = 'answered'; }
catch (e) { out.closeOtherError = String(e); }
// The setup hook has added the start-at-login module once the window existed.
try { out.autostart = await bridge.invoke('plugin:autostart|is_enabled'); } catch (e) { out.autostartError = String(e); }
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 300);
return out;
