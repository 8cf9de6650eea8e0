// The management page end to end: tabs, levels, start at login and deleting all data,
// in Chromium against the loopback test host.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { envelope, hostPaths, openApp, queryMainDb, type AppUnderTest } from './harness';

const adminPassword = 'rame2024';
const digest = createHash('sha256').update(adminPassword, 'utf8').digest('hex');
const sentence = 'Ff bjlmptpp xfnuxhuxh raqvnx xur yacehca';

interface ClubSeed {
  boats?: unknown[];
  routes?: unknown[];
  rowers?: unknown[];
}

const seededStorage = ({ boats = [], routes = [], rowers = [] }: ClubSeed = {}) => ({
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({ clubOverview: { club: { password: digest }, boats, routes, rowers }, coachNote: '' }),
});

let app: AppUnderTest | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

async function answerPrompt(page: Page, title: string, text: string) {
  const prompt = page.getByRole('dialog', { name: title });
  await prompt.locator('input').fill(text);
  await prompt.getByRole('button', { name: 'Soumettre' }).click();
}

async function openManagement(page: Page) {
  await page.getByRole('button', { name: 'Gestion' }).click();
  await answerPrompt(page, 'Mot de passe admin', adminPassword);
  await page.getByRole('navigation', { name: 'Onglets de gestion' }).waitFor();
}

const tab = (page: Page, label: string) =>
  page.getByRole('navigation', { name: 'Onglets de gestion' }).getByRole('button', { name: label, exact: true });

const closeDialog = (page: Page) => page.getByRole('dialog').getByRole('button', { name: 'Close' }).click();

const storedClub = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('clubOverview') ?? 'null')?.state?.clubOverview);

// Whole flows through several pages: slower than one screen, above all with other browsers running beside.
describe('management page', { timeout: 120_000 }, () => {
  it('adds and archives rowers, and keeps them over a restart', async () => {
    app = await openApp({ storage: seededStorage() });
    const { page } = app;
    await openManagement(page);

    await page.getByRole('button', { name: 'Ajouter des rameurs' }).click();
    await page.getByLabel('Ajouter un ou plusieurs rameurs (un par ligne)').fill('  Anne \n\nBob\nCid');
    await page.getByLabel('Catégorie par défaut').selectOption('Senior');
    await page.getByRole('button', { name: 'Ajouter le ou les rameurs' }).click();
    await page.getByText('Tous les rameurs ont été ajoutés').waitFor();
    await closeDialog(page);

    await page.getByRole('article', { name: 'Bob' }).getByRole('button', { name: 'Archiver' }).click();
    await page.getByText('Voulez-vous archiver le rameur "Bob" ?', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    await page.getByText('Le rameur a été supprimé').waitFor();
    await expect.poll(() => page.getByRole('article').count()).toBe(2);

    const rowers = (await storedClub(page)).rowers;
    expect(
      rowers.map((r: { name: string; category: string; archivedAt?: string }) => [r.name, r.category, !!r.archivedAt]),
    ).toEqual([
      ['Anne', 'Senior', false],
      ['Bob', 'Senior', true],
      ['Cid', 'Senior', false],
    ]);

    await app.reload();
    await openManagement(page);
    await page.getByRole('article', { name: 'Anne' }).waitFor();
    expect(await page.getByRole('article', { name: 'Bob' }).count()).toBe(0);
  });

  it('adds and archives routes', async () => {
    app = await openApp({ storage: seededStorage() });
    const { page } = app;
    await openManagement(page);
    await tab(page, 'Parcours').click();

    for (const name of ['Lac', 'Rivière']) {
      await page.getByRole('button', { name: 'Ajouter un parcours' }).click();
      await answerPrompt(page, 'Nom du parcours', name);
      await page.getByRole('listitem', { name }).waitFor();
    }
    await page.getByRole('listitem', { name: 'Lac' }).getByRole('button', { name: 'Archiver' }).click();
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    await page.getByRole('listitem', { name: 'Lac' }).waitFor({ state: 'detached' });

    const routes = (await storedClub(page)).routes;
    expect(routes.map((r: { name: string; archivedAt?: string }) => [r.name, !!r.archivedAt])).toEqual([
      ['Lac', true],
      ['Rivière', false],
    ]);
  });

  it('adds and archives boats, and a minimal level makes the start of a session warn, then refuse', async () => {
    app = await openApp({
      storage: seededStorage({ rowers: [{ id: 'r1', name: 'Kid', category: 'J10', type: 'recreational' }] }),
    });
    const { page } = app;
    await openManagement(page);
    await tab(page, 'Bateaux').click();

    await page.getByRole('button', { name: 'Ajouter des bateaux' }).click();
    await page.getByLabel('Ajouter un ou plusieurs bateaux (un par ligne)').fill('Skiff\nVieux');
    await page.getByLabel('Importer en tant que').selectOption('1x');
    await page.getByRole('button', { name: 'Ajouter le ou les bateaux' }).click();
    await page.getByText('Tous les bateaux ont été ajoutés').waitFor();
    await closeDialog(page);

    await page.getByRole('article', { name: 'Vieux' }).getByRole('button', { name: 'Archiver' }).click();
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    await page.getByRole('article', { name: 'Vieux' }).waitFor({ state: 'detached' });

    await page.getByRole('article', { name: 'Skiff' }).getByRole('button', { name: 'Niveau minimal' }).click();
    await page.getByLabel('Catégorie de rameur minimale').selectOption('Senior');
    await page.getByRole('button', { name: 'Mettre à jour la configuration' }).click();
    await page.getByText('Configuration mise à jour').waitFor();
    await closeDialog(page);

    const boats = (await storedClub(page)).boats;
    const skiff = boats.find((b: { name: string }) => b.name === 'Skiff');
    expect(
      boats.map((b: { name: string; type: string; archivedAt?: string }) => [b.name, b.type, !!b.archivedAt]),
    ).toEqual([
      ['Skiff', 'ONE_ROWER_COXLESS', false],
      ['Vieux', 'ONE_ROWER_COXLESS', true],
    ]);
    const levels = await page.evaluate(
      () => JSON.parse(localStorage.getItem('boatLevelConfigStore')!).state.boatLevelConfigs,
    );
    expect(levels).toEqual([{ boatId: skiff.id, minimalRowerCategory: 'Senior', minimalRowerType: null }]);

    // Default thresholds: one rower below the level asks for confirmation.
    await tryToStartSession(page, 'Skiff', 'Kid');
    const overlay = page.getByText("n'a pas le niveau requis pour ce bateau.", { exact: false });
    await overlay.waitFor();
    await page.getByText('Souhaitez-vous tout de même continuer').waitFor();
    await page.getByRole('button', { name: 'Corriger les informations' }).click();
    await page.getByRole('button', { name: 'Annuler' }).click();

    // Blocking from one rower: only correcting is offered.
    await openManagement(page);
    await tab(page, 'Paramètres divers').click();
    await page.getByRole('button', { name: 'Configurer les niveaux des bateaux' }).click();
    await page.getByLabel('Bloquage 1x').selectOption({ label: "à partir d'au moins 1 rameur(s)" });
    await closeDialog(page);

    await tryToStartSession(page, 'Skiff', 'Kid');
    await overlay.waitFor();
    await page.getByRole('button', { name: 'Corriger les informations' }).waitFor();
    expect(await page.getByText('Souhaitez-vous tout de même continuer').count()).toBe(0);
  });

  /** The general settings tab of a fresh club: its start-at-login section and where the entry lives. */
  async function openAutoStart() {
    app = await openApp({ storage: seededStorage() });
    const { page, host } = app;
    await openManagement(page);
    await tab(page, 'Paramètres divers').click();
    const section = page.getByRole('region', { name: 'Démarrage automatique' });
    return { page, section, entry: hostPaths(host.dataDir).autostartEntry };
  }

  it('switches start at login on and off through the autostart entry', async () => {
    const { entry, section } = await openAutoStart();
    await section.getByText('désactivé', { exact: true }).waitFor();
    expect(existsSync(entry)).toBe(false);

    await section.getByRole('button', { name: 'Activer le démarrage automatique' }).click();
    await section.getByText('activé', { exact: true }).waitFor();
    expect(readFileSync(entry, 'utf8')).toMatch(/--flag1.*--flag2/);

    await section.getByRole('button', { name: 'Désactiver le démarrage automatique' }).click();
    await section.getByText('désactivé', { exact: true }).waitFor();
    expect(existsSync(entry)).toBe(false);
  });

  it('switching off succeeds when the entry is already gone; a refused switch on shows the system\u2019s detail in French', async () => {
    const { page, entry, section } = await openAutoStart();
    await section.getByRole('button', { name: 'Activer le démarrage automatique' }).click();
    await section.getByText('activé', { exact: true }).waitFor();

    // Removed outside the application, as the desktop's own start-up settings may do.
    rmSync(entry);
    await section.getByRole('button', { name: 'Désactiver le démarrage automatique' }).click();
    await section.getByText('désactivé', { exact: true }).waitFor();
    const refusedOff = page.getByText("Le démarrage automatique n'a pas pu être désactivé", { exact: false });
    expect(await refusedOff.count()).toBe(0);

    // A file where the autostart folder should be: the entry cannot be written.
    rmSync(dirname(entry), { recursive: true, force: true });
    writeFileSync(dirname(entry), '');
    await section.getByRole('button', { name: 'Activer le démarrage automatique' }).click();
    const refusedOn = page.getByText("Le démarrage automatique n'a pas pu être activé : ", { exact: false });
    await refusedOn.waitFor();
    expect(await refusedOn.textContent()).toMatch(/^Le démarrage automatique n'a pas pu être activé : \S/);
    expect(await refusedOn.textContent()).not.toContain('Unknown error');
    await section.getByText('désactivé', { exact: true }).waitFor();
  });

  it('deletes all data and lands on the first-run page with the logbook empty', async () => {
    app = await openApp({
      storage: {
        ...seededStorage({ boats: [{ id: 'boat-1', name: 'Skiff', type: 'ONE_ROWER_COXLESS' }] }),
        zoomLevel: '18px',
        'rower-crud-page-size': '64',
      },
    });
    const { page, host } = app;
    const migrated = new Promise<void>((done) =>
      page.on('console', (message) => message.text() === '✅ All migration applied' && done()),
    );
    await openManagement(page);
    await tab(page, 'Paramètres divers').click();
    await page.getByText('Nombre de sessions : 0').waitFor();
    // The club figures opened the logbook; wait until every migration is applied and recorded.
    await migrated;

    // One finished session in the logbook, written through the bridge as the app writes it.
    await page.evaluate(async () => {
      const bridge = (window as unknown as { __VANTREL_IPC__: { invoke: (c: string, a: unknown) => Promise<unknown> } })
        .__VANTREL_IPC__;
      await bridge.invoke('plugin:sql|execute', {
        db: 'sqlite:main.db',
        query:
          'insert into "session" ("id", "boat_id", "start_date_time", "end_date_time", "comment") values (?, ?, ?, ?, ?)',
        values: ['session-1', 'boat-1', '2024-05-01T09:00', '2024-05-01T10:00', ''],
      });
      await bridge.invoke('plugin:sql|execute', {
        db: 'sqlite:main.db',
        query: 'insert into "session_rowers" ("session_id", "rower_id") values (?, ?)',
        values: ['session-1', 'r1'],
      });
    });
    expect(queryMainDb(host.dataDir, 'select count(*) as n from session')).toEqual([{ n: 1 }]);
    const migrations = queryMainDb(host.dataDir, 'select count(*) as n from migration');

    await page.getByRole('button', { name: 'Supprimer toutes les données' }).click();
    await answerPrompt(page, 'Mot de passe admin', adminPassword);
    const dialog = page.getByRole('dialog', { name: 'Supprimer toutes les données !' });
    const button = dialog.getByRole('button', { name: 'Supprimer toutes mes données' });
    await dialog.locator('textarea').fill(`${sentence} `);
    await dialog.getByLabel('Renseignez le mot de passe admin').fill(adminPassword);
    expect(await button.isDisabled()).toBe(true);
    await dialog.locator('textarea').fill(sentence);
    await button.click();

    await page.getByText('Configurez votre application').waitFor();
    expect(await page.getByRole('button', { name: 'Gestion' }).count()).toBe(0);
    expect(queryMainDb(host.dataDir, 'select count(*) as n from session')).toEqual([{ n: 0 }]);
    expect(queryMainDb(host.dataDir, 'select count(*) as n from session_rowers')).toEqual([{ n: 0 }]);
    expect(queryMainDb(host.dataDir, 'select count(*) as n from migration')).toEqual(migrations);

    const stored = await page.evaluate(() =>
      Object.fromEntries(
        ['clubOverview', 'onboarding-storage', 'boatLevelConfigStore', 'zoomLevel', 'rower-crud-page-size'].map((k) => [
          k,
          localStorage.getItem(k),
        ]),
      ),
    );
    expect(JSON.parse(stored.clubOverview!).state).toEqual({
      clubOverview: { club: { password: '' }, boats: [], routes: [], rowers: [] },
      coachNote: '',
    });
    expect(JSON.parse(stored['onboarding-storage']!).state.isOnboarded).toBe(false);
    expect(JSON.parse(stored.boatLevelConfigStore!).state.boatLevelConfigs).toEqual([]);
    expect(stored.zoomLevel).toBe('18px');
    expect(stored['rower-crud-page-size']).toBe('64');
  });
});

/** Opens the start dialog of the boathouse page for a boat, picks one rower and submits. */
async function tryToStartSession(page: Page, boatName: string, rowerName: string) {
  await page.getByRole('button', { name: 'Boathouse' }).click();
  await page
    .getByRole('button', { name: new RegExp(boatName) })
    .first()
    .click();
  const dialog = page.getByRole('dialog', { name: 'Commencer une sortie' });
  await dialog.waitFor();
  const rowers = dialog.getByLabel('Rameurs');
  await rowers.fill(rowerName);
  await rowers.press('Enter');
  await dialog.getByRole('button', { name: 'Commencer la sortie' }).click();
}
