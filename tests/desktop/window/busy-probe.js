// Closes the window while SQL commands are in flight: one statement that never ends, slow ones queued behind
// it, and a load of another database. The exit must still run its steps and end with 0, in bounded time.
const bridge = window.__VANTREL_IPC__;
const db = await bridge.invoke('plugin:sql|load', { db: 'sqlite:mydatabase.db' });
const endless = 'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n FROM c';
const slow =
  'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 2000000) SELECT count(*) AS n FROM c';
bridge.invoke('plugin:sql|select', { db, query: endless, values: [] }).catch(() => {});
for (let i = 0; i < 4; i++) bridge.invoke('plugin:sql|select', { db, query: slow, values: [] }).catch(() => {});
bridge.invoke('plugin:sql|load', { db: 'sqlite:other.db' }).catch(() => {});
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 500);
return { sent: 6 };
