// Export benchmark: building each export file (ODS, XLSX, CSV, JSON) at one and at ten years.
// Run: node bench/logbook-export.mjs   (loads the UI's TypeScript modules through Vite)
import { createServer } from 'vite';
import { makeClub, makeSessions, time } from './logbook-data.mjs';

process.env.TZ ??= 'Europe/Paris';
const server = await createServer({
  configFile: 'vite.config.ts',
  server: { middlewareMode: true },
  appType: 'custom',
  logLevel: 'error',
});
try {
  const rowsModule = await server.ssrLoadModule('/web/logbook/session-export-row.ts');
  const sheetModule = await server.ssrLoadModule('/web/logbook/session-sheet.ts');
  const textModule = await server.ssrLoadModule('/web/logbook/text-formats.ts');
  const club = makeClub();
  const byId = (list) => new Map(list.map((x) => [x.id, x]));
  const boats = byId(club.boats);
  const routes = byId(club.routes);
  const rowers = byId(club.rowers);
  const lookups = {
    getBoatById: (id) => boats.get(id),
    getRouteById: (id) => routes.get(id),
    getRowerById: (id) => rowers.get(id),
    getIncident: (id) => ({ id, message: 'Coque rayée' }),
  };
  const lines = [
    '| years | sessions | rows (ms) | ods (ms, KiB) | xlsx (ms, KiB) | csv (ms, KiB) | json (ms, KiB) |',
    '|---|---|---|---|---|---|---|',
  ];
  for (const years of (process.env.BENCH_YEARS ?? '1,10').split(',').map(Number)) {
    const sessions = makeSessions(years, club);
    const runs = years === 1 ? 7 : 3;
    const rows = time(runs, () => sessions.map((s) => rowsModule.toSessionExportRow(s, lookups)));
    const data = rows.result;
    const kib = (n) => (n / 1024).toFixed(0);
    const ods = time(runs, () => sheetModule.workbookBytes(data, 'ods'));
    const xlsx = time(runs, () => sheetModule.workbookBytes(data, 'xlsx'));
    const csv = time(runs, () => new TextEncoder().encode(textModule.toCsv(data)));
    const json = time(runs, () => new TextEncoder().encode(textModule.toJson(data)));
    lines.push(
      `| ${years} | ${sessions.length} | ${rows.ms.toFixed(0)} | ${ods.ms.toFixed(0)}, ${kib(ods.result.length)} | ` +
        `${xlsx.ms.toFixed(0)}, ${kib(xlsx.result.length)} | ${csv.ms.toFixed(0)}, ${kib(csv.result.length)} | ` +
        `${json.ms.toFixed(0)}, ${kib(json.result.length)} |`,
    );
  }
  console.log(lines.join('\n'));
} finally {
  await server.close();
}
