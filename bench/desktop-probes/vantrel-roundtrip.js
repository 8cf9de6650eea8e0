// The real window's round trips through the injected bridge: SELECT 1, a command the grant refuses, a plain asset
// fetch, and a 10,000-row select (the largest answer the logbook asks for at ten years). Figures in ms per
// request (a mean over a run of requests in a row); the large one a median. The window closes once done.
const ROUNDS = 500;
const LARGE = 15;
const ipc = window.__VANTREL_IPC__;
const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:main.db' });
const select = (query) => ipc.invoke('plugin:sql|select', { db, query, values: [] });
const small = await perRequest(ROUNDS, () => select('SELECT 1'));
const refused = await perRequest(ROUNDS, () => ipc.invoke('plugin:bench|refused', {}).catch(() => null));
const asset = await perRequest(ROUNDS, () => fetch('/index.html').then((r) => r.text()));
const rows10k =
  'WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) ' +
  "SELECT printf('session-%06d', i) AS id, printf('boat-%03d', i % 100) AS boat_id, " +
  "printf('2024-03-17T09:%02d', i % 60) AS start, printf('2024-03-17T10:%02d', i % 60) AS \"end\" FROM n";
let largeBytes = 0;
const largeTimes = [];
for (let i = 0; i < LARGE; i++) {
  const t0 = performance.now();
  const rows = await select(rows10k);
  largeTimes.push(performance.now() - t0);
  largeBytes = JSON.stringify(rows).length;
}
// The same rows read from a table, as the logbook reads its sessions: the query no longer makes them.
await ipc.invoke('plugin:sql|execute', { db, query: `CREATE TABLE bench_large AS ${rows10k}`, values: [] });
const storedTimes = [];
for (let i = 0; i < LARGE; i++) {
  const t0 = performance.now();
  await select('SELECT * FROM bench_large');
  storedTimes.push(performance.now() - t0);
}
const bundle = document.querySelector('script[src]')?.getAttribute('src');
const assetTimes = [];
let assetBytes = 0;
for (let i = 0; bundle && i < LARGE; i++) {
  const t0 = performance.now();
  assetBytes = (await fetch(bundle).then((r) => r.arrayBuffer())).byteLength;
  assetTimes.push(performance.now() - t0);
}
setTimeout(() => ipc.invoke('plugin:window|close', { label: 'main' }), 50);
return {
  small,
  refused,
  asset,
  large: median(largeTimes),
  largeBytes,
  largeStored: median(storedTimes),
  largestAsset: median(assetTimes),
  assetBytes,
};
