// The logbook page end to end: paging, deleting a session and exporting a range to the Downloads
// folder, in Chromium against the loopback test host with its real SQLite logbook.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { strFromU8, unzipSync } from 'fflate';
import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { envelope, hostPaths, openApp, queryMainDb, underBlur, type AppUnderTest } from './harness';
import { adminPassword, openSeededLogbook, storage } from './logbook-fixture';

// 17 March 2024, 09:05 in Paris.
const now = new Date('2024-03-17T08:05:00.000Z');

let app: AppUnderTest | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

async function answerPassword(page: Page) {
  const prompt = page.getByRole('dialog', { name: 'Mot de passe admin' });
  // The prompt's veil blurs the page under it, and not the prompt.
  expect(await underBlur(prompt.locator('input'))).toBe(false);
  expect(await underBlur(page.locator('#root main'))).toBe(true);
  await prompt.locator('input').fill(adminPassword);
  await prompt.getByRole('button', { name: 'Soumettre' }).click();
}

/** Opens the export under the password and writes the days from `from` to `to` as CSV; answers the dialog. */
async function exportRange(page: Page, from: string, to: string) {
  await page.getByRole('button', { name: 'Exporter' }).click();
  await answerPassword(page);
  const dialog = page.getByRole('dialog', { name: "Exporter l'historique des sorties" });
  await dialog.getByLabel('Depuis le').fill(from);
  await dialog.getByLabel("Jusqu'au").fill(to);
  await dialog.getByLabel('Type de fichier').selectOption('csv');
  await dialog.getByRole('button', { name: 'Exporter' }).click();
  await dialog.getByText('Export réalisé avec succès').waitFor();
  return dialog;
}

const sessionsPanel = (page: Page) => page.getByRole('region', { name: 'Historique des sorties' });
const sessionRows = (page: Page) => sessionsPanel(page).getByRole('listitem');

async function openLogbookWithSessions(): Promise<Page> {
  app = await openApp({ storage, now, timezoneId: 'Europe/Paris' });
  const { page } = app;
  await openSeededLogbook(app);
  await expect.poll(() => sessionRows(page).count()).toBe(24);
  return page;
}

describe('logbook page', () => {
  it('pages through the sessions, newest first, and lists the incidents', async () => {
    const page = await openLogbookWithSessions();
    await expect
      .poll(() =>
        sessionsPanel(page)
          .getByText(/^Page \d+ sur \d+$/)
          .textContent(),
      )
      .toBe('Page 1 sur 2');
    expect(await sessionRows(page).first().textContent()).toContain('30/03/2024');
    expect(await sessionRows(page).first().textContent()).toContain('09:00 - 10:30');
    expect(await sessionRows(page).first().textContent()).toContain('01h30');
    expect(await sessionRows(page).first().textContent()).toContain('Héron | Lac');
    expect(await sessionRows(page).first().textContent()).toContain('Élodie, Bruno');
    await page.getByRole('button', { name: 'Page suivante' }).click();
    await expect.poll(() => sessionRows(page).count()).toBe(6);
    expect(
      await sessionsPanel(page)
        .getByText(/^Page \d+ sur \d+$/)
        .textContent(),
    ).toBe('Page 2 sur 2');
    expect(await sessionRows(page).last().textContent()).toContain('01/03/2024');
    expect(await page.getByRole('button', { name: 'Page suivante' }).isDisabled()).toBe(true);
    const incidents = page.getByRole('region', { name: 'Historique des incidents' });
    expect(await incidents.getByRole('listitem').first().textContent()).toContain('Coque rayée');
  });

  it('deletes a session under the administrator password', async () => {
    const page = await openLogbookWithSessions();
    const first = sessionRows(page).first();
    expect(await first.textContent()).toContain('30/03/2024');
    await first.getByRole('button', { name: 'Supprimer' }).click();
    await answerPassword(page);
    await page.getByText('La session a été supprimée').waitFor();
    await expect.poll(async () => sessionRows(page).first().textContent()).toContain('29/03/2024');
    const dataDir = app!.host.dataDir;
    expect(queryMainDb(dataDir, "SELECT count(*) AS n FROM session WHERE id = 's30'")).toEqual([{ n: 0 }]);
    expect(queryMainDb(dataDir, "SELECT count(*) AS n FROM session_rowers WHERE session_id = 's30'")).toEqual([
      { n: 0 },
    ]);
    expect(queryMainDb(dataDir, 'SELECT count(*) AS n FROM session')).toEqual([{ n: 29 }]);
  });

  // Chromium's own control moves on by itself: the digits land whole there too, untouched by the page.
  it('takes a date typed as digits whole into "Depuis le"', async () => {
    app = await openApp({ storage, now, timezoneId: 'Europe/Paris' });
    const { page } = app;
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    await page.getByRole('button', { name: 'Exporter' }).click();
    await answerPassword(page);
    const from = page.getByRole('dialog', { name: "Exporter l'historique des sorties" }).getByLabel('Depuis le');
    await from.focus();
    await page.keyboard.type('01012024');
    expect(await from.inputValue()).toBe('2024-01-01');
  });

  it('exports a range to CSV and ODS in the Downloads folder', async () => {
    const page = await openLogbookWithSessions();
    const downloads = hostPaths(app!.host.dataDir).downloads;

    const dialog = await exportRange(page, '2024-03-02', '2024-03-04');

    const csvPath = join(downloads, 'Vantrel_sessions_2024-03-17-09-05.csv');
    expect(existsSync(csvPath)).toBe(true);
    const csv = readFileSync(csvPath, 'utf8');
    const lines = csv.split('\n');
    expect(lines).toHaveLength(4);
    expect(lines.slice(1).map((l) => l.split(',')[0])).toEqual(['s04', 's03', 's02']);
    expect(lines[2]).toContain(',"Vent fort, vagues",i1,Coque rayée,b1,Héron,r1,Lac,');
    expect(csv.endsWith('\n')).toBe(false);

    // The success overlay blurs the form under it, not its own buttons; the form sharpens once it goes.
    const fileType = dialog.locator('#fileType');
    expect(await underBlur(fileType)).toBe(true);
    expect(await underBlur(dialog.getByRole('button', { name: 'Créer un nouveau export' }))).toBe(false);
    await dialog.getByRole('button', { name: 'Créer un nouveau export' }).click();
    await expect.poll(() => underBlur(fileType), { timeout: 10_000 }).toBe(false);
    await dialog.getByLabel('Type de fichier').selectOption('ods');
    await dialog.getByRole('button', { name: 'Exporter' }).click();
    await dialog.getByText('Export réalisé avec succès').waitFor();
    const ods = new Uint8Array(readFileSync(join(downloads, 'Vantrel_sessions_2024-03-17-09-05.ods')));
    const files = unzipSync(ods);
    expect(Object.keys(files)[0]).toBe('mimetype');
    expect(strFromU8(files.mimetype)).toBe('application/vnd.oasis.opendocument.spreadsheet');
    const content = strFromU8(files['content.xml']);
    expect(content).toContain('table:name="Sheet1"');
    expect(content).toContain('office:date-value="2024-03-03T09:00:00.000Z"');
    expect(content.match(/<table:table-row>/g)).toHaveLength(4);

    // A second CSV of the same minute, of another range, takes the next free name; the first stays as it was.
    await dialog.getByRole('button', { name: 'Créer un nouveau export' }).click();
    await dialog.getByLabel('Type de fichier').selectOption('csv');
    await dialog.getByLabel("Jusqu'au").fill('2024-03-02');
    await dialog.getByRole('button', { name: 'Exporter' }).click();
    await dialog.getByText('Export réalisé avec succès').waitFor();
    expect(await dialog.getByText(/a été téléchargé dans votre dossier/).textContent()).toBe(
      '"Vantrel_sessions_2024-03-17-09-05 (2).csv" a été téléchargé dans votre dossier "Téléchargements"',
    );
    expect(readFileSync(csvPath, 'utf8')).toBe(csv);
    const second = readFileSync(join(downloads, 'Vantrel_sessions_2024-03-17-09-05 (2).csv'), 'utf8');
    expect(
      second
        .split('\n')
        .slice(1)
        .map((l) => l.split(',')[0]),
    ).toEqual(['s02']);

    await dialog.getByRole('button', { name: 'Revenir à la liste des sorties' }).click();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(readdirSync(downloads).sort()).toEqual([
      'Vantrel_sessions_2024-03-17-09-05 (2).csv',
      'Vantrel_sessions_2024-03-17-09-05.csv',
      'Vantrel_sessions_2024-03-17-09-05.ods',
    ]);
  });
});

describe('unreadable data in the logbook and the stores', () => {
  const writeRows = (dataDir: string, rows: string) =>
    execFileSync('sqlite3', [
      hostPaths(dataDir).mainDb,
      `INSERT INTO session (id, boat_id, start_date_time, route_id, end_date_time) VALUES ${rows};`,
    ]);

  it('shows rows whose times are not dates as unknown, deletes one, and exports the rest', async () => {
    app = await openApp({ storage, now, timezoneId: 'Europe/Paris' });
    const { page } = app;
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    await page.getByText('Aucune session').waitFor();
    const dataDir = app.host.dataDir;
    // The start column's own default, then an end that is not a date.
    execFileSync('sqlite3', [
      hostPaths(dataDir).mainDb,
      "INSERT INTO session (id, boat_id) VALUES ('no-start', 'b1');",
    ]);
    writeRows(
      dataDir,
      "('bad-end', 'b1', '2024-03-03T09:00', 'r1', 'hier soir'), ('good', 'b1', '2024-03-02T09:00', 'r1', '2024-03-02T10:30')",
    );
    await app.reload();
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    await expect.poll(() => sessionRows(page).count()).toBe(3);
    const row = (id: string) => sessionsPanel(page).locator(`li[data-session-id="${id}"]`);
    expect(await row('no-start').textContent()).toContain('Date inconnue');
    expect(await row('no-start').textContent()).toContain('XX:XX - XX:XX');
    expect(await row('bad-end').textContent()).toContain('09:00 - XX:XX');
    expect(await row('good').textContent()).toContain('09:00 - 10:3001h30');

    await row('no-start').getByRole('button', { name: 'Supprimer' }).click();
    await answerPassword(page);
    await page.getByText('La session a été supprimée').waitFor();
    await expect.poll(() => sessionRows(page).count()).toBe(2);
    expect(queryMainDb(dataDir, "SELECT count(*) AS n FROM session WHERE id = 'no-start'")).toEqual([{ n: 0 }]);

    await exportRange(page, '2024-03-01', '2024-03-04');
    const csv = readFileSync(join(hostPaths(dataDir).downloads, 'Vantrel_sessions_2024-03-17-09-05.csv'), 'utf8');
    expect(csv.split('\n').map((line) => line.split(',').slice(0, 4))).toEqual([
      ['session_id', 'start_date_time', 'estimated_end_date_time', 'end_date_time'],
      ['bad-end', '2024-03-03T09:00', '', ''],
      ['good', '2024-03-02T09:00', '', '2024-03-02T10:30'],
    ]);
  });

  it('reads the incident reports past a stored entry that is not a record', async () => {
    const incidents = JSON.parse(storage.incidents).state.incidents;
    app = await openApp({ storage: { ...storage, incidents: envelope({ incidents: [null, ...incidents] }) }, now });
    const { page } = app;
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    const panel = page.getByRole('region', { name: 'Historique des incidents' });
    await expect.poll(() => panel.getByRole('listitem').count()).toBe(1);
    expect(await panel.getByRole('listitem').textContent()).toContain('Coque rayée');
  });

  it('a page that cannot be drawn shows the message and leads back to the Boathouse, never a blank window', async () => {
    // A message that is not a text cannot be drawn.
    const damaged = [
      { id: 'i2', message: { text: 'Coque' }, sessionId: 's', datetime: '2024-03-03T10:00:00.000Z', boatId: 'b1' },
    ];
    app = await openApp({ storage: { ...storage, incidents: envelope({ incidents: damaged }) }, now });
    const { page } = app;
    const logged: string[] = [];
    page.on('console', (message) => message.type() === 'error' && logged.push(message.text()));
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    await page.getByText("Une erreur est survenue : cet écran n'a pas pu s'afficher.").waitFor();
    expect(logged.some((text) => text.startsWith('Render failure:'))).toBe(true);
    await page.getByRole('button', { name: 'Retour au Boathouse' }).click();
    await page.getByRole('region', { name: 'Bateaux disponibles', exact: true }).waitFor();
  });
});
