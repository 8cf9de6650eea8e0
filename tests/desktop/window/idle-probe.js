// Writes to the preloaded database, then leaves the window open until something else ends it.
const bridge = window.__VANTREL_IPC__;
const db = await bridge.invoke('plugin:sql|load', { db: 'sqlite:mydatabase.db' });
await bridge.invoke('plugin:sql|execute', { db, query: 'CREATE TABLE IF NOT EXISTS t (n)', values: [] });
return { ready: true };
