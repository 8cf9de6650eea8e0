// The floor's round trips, sent as the bridge sends a command: a POST with its headers and a JSON body, the
// answer read as text and parsed. Figures in ms per request (a mean over a run of requests in a row).
const ROUNDS = 500;
const LARGE = 15;
const headers = {
  'Content-Type': 'application/json',
  'Vantrel-Invoke-Key': 'k',
  'Vantrel-Callback': '1',
  'Vantrel-Error': '2',
};
const body = JSON.stringify({ db: 'sqlite:main.db', query: 'SELECT 1', values: [] });
const post = (path) =>
  fetch(`floorcmd://localhost/${path}`, { method: 'POST', headers, body })
    .then((r) => r.text())
    .then((t) => JSON.parse(t));
const small = await perRequest(ROUNDS, () => post('plugin%3Asql%7Cselect'));
const asset = await perRequest(ROUNDS, () => fetch('floor://localhost/').then((r) => r.text()));
let largeBytes = 0;
const largeTimes = [];
for (let i = 0; i < LARGE; i++) {
  const t0 = performance.now();
  const rows = await post('large');
  largeTimes.push(performance.now() - t0);
  largeBytes = JSON.stringify(rows).length;
}
return { small, asset, large: median(largeTimes), largeBytes };
