// File writes from the page where Downloads is the home folder itself (or missing): only a bare file name in it
// is written. Each attempt answers "written" or the host's error text.
const bridge = window.__VANTREL_IPC__;
const bytes = new TextEncoder().encode('written by the page');
async function write(path, options) {
  const headers = { path: encodeURIComponent(path), options: JSON.stringify(options) };
  try {
    await bridge.invoke('plugin:fs|write_file', bytes, headers);
    return 'written';
  } catch (e) {
    return String(e);
  }
}
const downloads = { baseDir: 7 };
const out = {
  export: await write('Vantrel_sessions_2025-03-17-09-05.csv', downloads),
  exportAgain: await write('Vantrel_sessions_2025-03-17-09-05.csv', { baseDir: 7, createNew: true }),
  bashrc: await write('.bashrc', downloads),
  autostart: await write('.config/autostart/evil.desktop', downloads),
  configAutostart: await write('config/autostart/evil.desktop', downloads),
  database: await write('config/com.vantrel-app.app/main.db', { baseDir: 7, append: true }),
  folder: await write('config', downloads),
  hardLink: await write('hard.txt', { baseDir: 7, append: true }),
};
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 300);
return out;
