// The logbook page end to end: paging, deleting a session and exporting a range to the Downloads
// folder, in Chromium against the loopback test host with its real SQLite logbook.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { strFromU8, unzipSync } from 'fflate';
import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { hostPaths, openApp, queryMainDb, type AppUnderTest } from './harness';
import { adminPassword, seedSessions, storage } from './logbook-fixture';

// 17 March 2024, 09:05 in Paris.
const now = new Date('2024-03-17T08:05:00.000Z');

let app: AppUnderTest | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

async function answerPassword(page: Page) {
  const prompt = page.getByRole('dialog', { name: 'Mot de passe admin' });
  await prompt.locator('input').fill(adminPassword);
  await prompt.getByRole('button', { name: 'Soumettre' }).click();
}

const sessionsPanel = (page: Page) => page.getByRole('region', { name: 'Historique des sorties' });
const sessionRows = (page: Page) => sessionsPanel(page).getByRole('listitem');

async function openLogbookWithSessions(): Promise<Page> {
  app = await openApp({ storage, now, timezoneId: 'Europe/Paris' });
  const { page } = app;
  await page.getByRole('button', { name: 'Logbook', exact: true }).click();
  await page.getByText('Aucune session').waitFor();
  seedSessions(app.host.dataDir);
  await app.reload();
  await page.getByRole('button', { name: 'Logbook', exact: true }).click();
  await expect.poll(() => sessionRows(page).count()).toBe(24);
  return page;
}

describe('logbook page', () => {
  it('pages through the sessions, newest first, and lists the incidents', async () => {
    const page = await openLogbookWithSessions();
    await expect.poll(() => sessionsPanel(page).getByText(/^Page \d+ sur \d+$/).textContent()).toBe('Page 1 sur 2');
    expect(await sessionRows(page).first().textContent()).toContain('30/03/2024');
    expect(await sessionRows(page).first().textContent()).toContain('09:00 - 10:30');
    expect(await sessionRows(page).first().textContent()).toContain('01h30');
    expect(await sessionRows(page).first().textContent()).toContain('Héron | Lac');
    expect(await sessionRows(page).first().textContent()).toContain('Élodie, Bruno');
    await page.getByRole('button', { name: 'Page suivante' }).click();
    await expect.poll(() => sessionRows(page).count()).toBe(6);
    expect(await sessionsPanel(page).getByText(/^Page \d+ sur \d+$/).textContent()).toBe('Page 2 sur 2');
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
    expect(queryMainDb(dataDir, "SELECT count(*) AS n FROM session_rowers WHERE session_id = 's30'")).toEqual([{ n: 0 }]);
    expect(queryMainDb(dataDir, 'SELECT count(*) AS n FROM session')).toEqual([{ n: 29 }]);
  });

  it('exports a range to CSV and ODS in the Downloads folder', async () => {
    const page = await openLogbookWithSessions();
    const downloads = hostPaths(app!.host.dataDir).downloads;

    await page.getByRole('button', { name: 'Exporter' }).click();
    await answerPassword(page);
    const dialog = page.getByRole('dialog', { name: "Exporter l'historique des sorties" });
    await dialog.getByLabel('Depuis le').fill('2024-03-02');
    await dialog.getByLabel("Jusqu'au").fill('2024-03-04');
    await dialog.getByLabel('Type de fichier').selectOption('csv');
    await dialog.getByRole('button', { name: 'Exporter' }).click();
    await dialog.getByText('Export réalisé avec succès').waitFor();

    const csvPath = join(downloads, 'Vantrel_sessions_2024-03-17-09-05.csv');
    expect(existsSync(csvPath)).toBe(true);
    const csv = readFileSync(csvPath, 'utf8');
    const lines = csv.split('\n');
    expect(lines).toHaveLength(4);
    expect(lines.slice(1).map((l) => l.split(',')[0])).toEqual(['s04', 's03', 's02']);
    expect(lines[2]).toContain(',"Vent fort, vagues",i1,Coque rayée,b1,Héron,r1,Lac,');
    expect(csv.endsWith('\n')).toBe(false);

    await dialog.getByRole('button', { name: 'Créer un nouveau export' }).click();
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

    await dialog.getByRole('button', { name: 'Revenir à la liste des sorties' }).click();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(readdirSync(downloads).sort()).toEqual(['Vantrel_sessions_2024-03-17-09-05.csv', 'Vantrel_sessions_2024-03-17-09-05.ods']);
  });
});
