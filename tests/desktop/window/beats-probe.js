// One cheap command after another, each recorded as a row of "beats.db", which the test reads from outside while it
// holds silent connections to the single-instance socket. Ends when the test drops the table; then the window closes.
const bridge = window.__VANTREL_IPC__;
const db = await bridge.invoke('plugin:sql|load', { db: 'sqlite:beats.db' });
await bridge.invoke('plugin:sql|execute', { db, query: 'CREATE TABLE IF NOT EXISTS beat (n INTEGER)', values: [] });
let beats = 0;
for (;;) {
  try {
    await bridge.invoke('plugin:sql|execute', { db, query: 'INSERT INTO beat (n) VALUES (?)', values: [beats + 1] });
  } catch (e) {
    break;
  }
  beats += 1;
}
setTimeout(() => bridge.invoke('plugin:window|close', { label: 'main' }), 300);
return { beats };
