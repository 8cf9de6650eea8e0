// File writes from the page reach the Downloads folder and nothing else. @HOME@ is the test's home folder.
const bridge = window.__VANTREL_IPC__;
const bytes = new TextEncoder().encode('written by the page');
async function write(path, options) {
  const headers = { path: encodeURIComponent(path) };
  if (options) headers.options = JSON.stringify(options);
  try {
    await bridge.invoke('plugin:fs|write_file', bytes, headers);
    return 'written';
  } catch (e) {
    return String(e);
  }
}
const out = {
  export: await write('export.csv', { baseDir: 7 }),
  bashrc: await write('@HOME@/.bashrc'),
  database: await write('@HOME@/config/com.vantrel-app.app/main.db', { append: true }),
  linkedFolder: await write('linkdir/escaped.txt', { baseDir: 7 }),
  linkedFile: await write('bashrc-link', { baseDir: 7, append: true }),
  setuid: await write('setuid.csv', { baseDir: 7, mode: 2559 }),
};
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 300);
return out;
