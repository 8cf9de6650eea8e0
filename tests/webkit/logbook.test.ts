// The logbook page in WebKitGTK: finished sessions by page with French dates, and exports of a
// range, under the administrator password, into the test host's Downloads folder; east and west of UTC.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { hostPaths } from '../e2e/harness';
import { adminPassword, seedSessions, storage } from '../e2e/logbook-fixture';
import { minutesBetween } from './clock';
import { css, label, role, text, withWebKitApp, type WebKitApp } from './webkit-app';

const sessionsPanel = role('region', 'Historique des sorties');

/** The rows' texts, read in one step: the list can be drawn again between a look-up and a read. */
async function rowTexts(app: WebKitApp) {
  return app.browser.execute<string[]>(
    'return [...arguments[0].querySelectorAll("li")].map((row) => row.textContent.replace(/\\s+/g, " "));',
    await app.get(sessionsPanel),
  );
}

/** Opens the logbook (which migrates main.db), writes `sql` into it outside the app, or else the 30 sessions, and
 * opens it again. */
async function openLogbookAfter(app: WebKitApp, sql?: string) {
  await app.click(role('button', 'Logbook', { exact: true }));
  await app.get(text('Aucune session', { exact: true }));
  if (sql === undefined) seedSessions(app.host.dataDir);
  else execFileSync('sqlite3', [hostPaths(app.host.dataDir).mainDb, sql]);
  await app.reload();
  await app.click(role('button', 'Logbook', { exact: true }));
}

/** Opens the logbook with 30 sessions and shows them. */
async function openLogbookWithSessions(app: WebKitApp) {
  await openLogbookAfter(app);
  await app.get(text('Page 1 sur 2', { exact: true }), await app.get(sessionsPanel));
  // The count and the page are two queries: on a loaded machine the rows can come a moment after the count.
  await app.get(role('listitem'), await app.get(sessionsPanel));
}

async function answerPassword(app: WebKitApp) {
  const prompt = await app.get(role('dialog', 'Mot de passe admin'));
  await app.fill(css('input'), adminPassword, prompt);
  await app.click(role('button', 'Soumettre'), prompt);
  await app.waitForGone(role('dialog', 'Mot de passe admin'));
}

describe('logbook page in WebKitGTK', () => {
  it('pages through the sessions newest first, with dates in the French form', () =>
    withWebKitApp({ storage }, async (app) => {
      await openLogbookWithSessions(app);
      // The count and the rows are two queries, which may come in either order.
      await expect.poll(async () => (await rowTexts(app)).length).toBe(24);
      let rows = await rowTexts(app);
      expect(rows[0]).toContain('30/03/2024');
      expect(rows[0]).toContain('09:00 - 10:30');
      expect(rows[0]).toContain('01h30');
      expect(rows[0]).toContain('Héron | Lac');
      expect(rows[0]).toContain('Élodie, Bruno');
      expect(rows[23]).toContain('07/03/2024');

      await app.click(role('button', 'Page suivante'));
      await app.get(text('Page 2 sur 2', { exact: true }), await app.get(sessionsPanel));
      await expect.poll(async () => (await rowTexts(app)).length).toBe(6);
      rows = await rowTexts(app);
      expect(rows[5]).toContain('01/03/2024');
      expect(await app.browser.enabled(await app.get(role('button', 'Page suivante')))).toBe(false);
      const incidents = await app.get(role('region', 'Historique des incidents'));
      expect(await app.textOf(await app.get(role('listitem'), incidents))).toContain('Coque rayée');
    }));

  it.each(['Europe/Paris', 'America/New_York'])(
    'exports a range to CSV, then ODS, XLSX and JSON, in the Downloads folder (%s)',
    (timeZone) =>
      withWebKitApp({ storage, timeZone }, async (app) => {
        await openLogbookWithSessions(app);
        const downloads = hostPaths(app.host.dataDir).downloads;

        await app.click(role('button', 'Exporter'));
        await answerPassword(app);
        const dialog = await app.get(role('dialog', "Exporter l'historique des sorties"));
        const from = await app.fillDate(label('Depuis le'), '2024-03-02', dialog);
        const to = await app.fillDate(label("Jusqu'au"), '2024-03-04', dialog);
        expect([await app.value(from), await app.value(to)]).toEqual(['2024-03-02', '2024-03-04']);
        await app.selectOption(label('Type de fichier'), 'csv', dialog);
        const before = new Date();
        await app.click(role('button', 'Exporter'), dialog);
        await app.get(text('Export réalisé avec succès'), dialog, 20_000);
        const after = new Date();

        const files = readdirSync(downloads);
        expect(files).toHaveLength(1);
        const [, stamp] = /^Vantrel_sessions_(\d{4}-\d\d-\d\d-\d\d-\d\d)\.csv$/.exec(files[0]) ?? [];
        // Named after the local time of the web view's zone.
        const expectedStamps = minutesBetween(before, after, timeZone).map((m) => m.replace(/[T:]/g, '-'));
        expect(expectedStamps).toContain(stamp);

        const csv = readFileSync(join(downloads, files[0]), 'utf8');
        const lines = csv.split('\n');
        expect(lines).toHaveLength(4);
        expect(lines.slice(1).map((l) => l.split(',')[0])).toEqual(['s04', 's03', 's02']);
        expect(lines[2]).toContain(',"Vent fort, vagues",i1,Coque rayée,b1,Héron,r1,Lac,');
        expect(lines[2]).toContain('2024-03-03T09:00');

        // The other writers, in the same engine: each file lands beside the first and reads back. Each is
        // named after the minute of its own export, which the overlay shows: the minute may turn between two.
        const written: Record<string, string> = {};
        for (const type of ['ods', 'xlsx', 'json'] as const) {
          await app.click(role('button', 'Créer un nouveau export'), dialog);
          await app.selectOption(label('Type de fichier'), type, dialog);
          await app.click(role('button', 'Exporter'), dialog);
          const shown = await app.textOf(await app.get(text(`.${type}" a été téléchargé`), dialog, 20_000));
          const [, name] = /"(Vantrel_sessions_[\d-]+\.\w+)"/.exec(shown) ?? [];
          expect(name, shown).toMatch(new RegExp(`\\.${type}$`));
          written[type] = name;
        }
        expect(readdirSync(downloads).sort()).toEqual([files[0], ...Object.values(written)].sort());
        const byType = (ext: string) => readFileSync(join(downloads, written[ext]));
        const ods = unzipSync(new Uint8Array(byType('ods')));
        expect(strFromU8(ods.mimetype)).toBe('application/vnd.oasis.opendocument.spreadsheet');
        expect(strFromU8(ods['content.xml']).match(/<table:table-row>/g)).toHaveLength(4);
        const xlsx = unzipSync(new Uint8Array(byType('xlsx')));
        expect(Object.keys(xlsx)).toContain('xl/workbook.xml');
        expect(JSON.stringify(JSON.parse(byType('json').toString('utf8')))).toContain('Vent fort, vagues');

        await app.click(role('button', 'Revenir à la liste des sorties'), dialog);
        await app.waitForGone(role('dialog'));
      }),
  );

  it('counts a night the clocks change at its real length, in the logbook and in a rower\u2019s statistics', () =>
    withWebKitApp({ storage }, async (app) => {
      // Élodie: an hour, then 02:30 to 02:10 in the hour repeated in autumn (40 min); Bruno: 01:30 to 03:10 over
      // the hour skipped in spring (40 min).
      await openLogbookAfter(
        app,
        'INSERT INTO session (id, boat_id, start_date_time, end_date_time) VALUES ' +
          "('day', 'b1', '2025-10-25T09:00', '2025-10-25T10:00'), " +
          "('autumn', 'b1', '2025-10-26T02:30', '2025-10-26T02:10'), " +
          "('spring', 'b1', '2025-03-30T01:30', '2025-03-30T03:10'); " +
          "INSERT INTO session_rowers (session_id, rower_id) VALUES ('day', 'ra'), ('autumn', 'ra'), ('spring', 'rb');",
      );
      const panel = await app.get(sessionsPanel);
      for (const [id, times] of [
        ['autumn', '02:30 - 02:10'],
        ['spring', '01:30 - 03:10'],
      ]) {
        const row = await app.textOf(await app.get(css(`li[data-session-id="${id}"]`), panel));
        expect(row).toContain(times);
        expect(row).toContain('00h40');
      }

      await app.click(role('button', 'Gestion'));
      await answerPassword(app);
      await app.click(role('button', /Statistiques/), await app.get(role('article', 'Élodie')));
      const dialog = await app.get(role('dialog', /Élodie/));
      const spent = await app.get(text("Temps passé sur l'eau"), dialog);
      expect((await app.textOf(spent)).replace(/\s+/g, ' ')).toBe("Temps passé sur l'eau : 1h 40min");
    }));

  it('shows a row whose start is not a date with unknown times, beside the others, and deletes it', () =>
    withWebKitApp({ storage }, async (app) => {
      // Written without a start, the row holds the column's default, NOT_FOUND.
      await openLogbookAfter(
        app,
        "INSERT INTO session (id, boat_id) VALUES ('no-start', 'b1'); " +
          "INSERT INTO session (id, boat_id, start_date_time, end_date_time) VALUES ('good', 'b1', '2024-03-02T09:00', '2024-03-02T10:30');",
      );
      await app.get(text('Page 1 sur 1', { exact: true }), await app.get(sessionsPanel));
      await expect.poll(async () => (await rowTexts(app)).length).toBe(2);
      const rows = await rowTexts(app);
      expect(rows).toHaveLength(2);
      const unknown = rows.find((row) => row.includes('Date inconnue'));
      expect(unknown).toContain('XX:XX - XX:XX');
      expect(rows.find((row) => row !== unknown)).toContain('09:00 - 10:30');

      const row = await app.get(css('li[data-session-id="no-start"]'), await app.get(sessionsPanel));
      await app.click(role('button', 'Supprimer'), row);
      await answerPassword(app);
      await app.get(text('La session a été supprimée'));
      await app.waitForGone(css('li[data-session-id="no-start"]'));
      expect(await rowTexts(app)).toHaveLength(1);
    }));
});
