// axe-core over every page and dialog of the app, in Chromium against the loopback test host.
// Each view is reached as a user would; a view with any violation fails with the rule and the nodes.
import { createHash } from 'node:crypto';
import AxeBuilder from '@axe-core/playwright';
import { afterEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { envelope, openApp, type AppUnderTest } from './harness';
import { seedSessions } from './logbook-fixture';

const adminPassword = 'rame2024';
const digest = createHash('sha256').update(adminPassword, 'utf8').digest('hex');

const boats = [
  { id: 'boat-skiff', name: 'Skiff', isInMaintenance: false, type: 'ONE_ROWER_COXLESS' },
  { id: 'boat-double', name: 'Double', isInMaintenance: false, type: 'TWO_ROWERS_COXLESS' },
  { id: 'boat-old', name: 'Vieux', isInMaintenance: true, type: 'FOUR_ROWERS_COXED' },
];
const rowers = [
  { id: 'ra', name: 'Élodie', category: 'Senior', type: 'competitor' },
  { id: 'rb', name: 'Bruno', category: 'J14', type: 'recreational' },
];
const routes = [{ id: 'r1', name: 'Lac' }];

const club = (extra: Record<string, unknown> = {}) => ({
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({
    clubOverview: { club: { password: digest }, boats, routes, rowers },
    coachNote: 'Gilets obligatoires',
  }),
  boatLevelConfig: envelope({
    boatLevelConfigs: [{ boatId: 'boat-double', minimalRowerCategory: 'J16', minimalRowerType: 'competitor' }],
    boatTypeLevelConfigs: [],
  }),
  incidents: envelope({
    incidents: [
      {
        id: 'i1',
        message: 'Coque rayée',
        sessionId: 's03',
        datetime: '2024-03-03T10:00:00.000Z',
        boatId: 'boat-skiff',
      },
    ],
  }),
  ...extra,
});

const onTheWater = {
  id: 'session-out',
  rowers: [{ id: 'rb', name: 'Bruno' }],
  route: { id: 'r1', name: 'Lac' },
  boat: { id: 'boat-double', name: 'Double' },
  startDateTime: '2024-03-17T07:00:00.000Z',
  estimatedEndDateTime: '2024-03-17T08:30:00.000Z',
  comment: '',
  endDateTime: null,
};

// 17 March 2024, 09:05 in Paris.
const now = new Date('2024-03-17T08:05:00.000Z');

let app: AppUnderTest | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

/** Each violation as its rule, then every node's target and what axe says of it. */
async function violations(page: Page): Promise<string[]> {
  // Wait for entrance animations: a half-faded panel has no final contrast.
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity),
  );
  const results = await new AxeBuilder({ page }).analyze();
  return results.violations.flatMap((violation) =>
    violation.nodes.map(
      (node) => `${violation.id}: ${node.target.join(' ')} — ${node.failureSummary?.replace(/\s+/g, ' ')}`,
    ),
  );
}

const seen: Record<string, string[]> = {};
async function scan(page: Page, view: string) {
  seen[view] = await violations(page);
}
function expectNoViolations() {
  const failing = Object.fromEntries(Object.entries(seen).filter(([, found]) => found.length > 0));
  for (const key of Object.keys(seen)) delete seen[key];
  expect(failing).toEqual({});
}

async function answerPassword(page: Page) {
  const prompt = page.getByRole('dialog', { name: 'Mot de passe admin' });
  await prompt.locator('input').fill(adminPassword);
  await prompt.getByRole('button', { name: 'Soumettre' }).click();
  await prompt.waitFor({ state: 'detached' });
}

async function closeDialog(dialog: Locator) {
  await dialog.getByRole('button', { name: 'Close' }).click();
  await dialog.waitFor({ state: 'detached' });
}

const available = (page: Page) => page.getByRole('region', { name: 'Bateaux disponibles', exact: true });
const onWater = (page: Page) => page.getByRole('region', { name: "Bateaux en cours d'utilisation", exact: true });

// One test per view or small group, each with its own time, so a loaded machine lengthens the run without failing it.
describe('axe-core finds no violation', { timeout: 180_000 }, () => {
  it('on the first-run page', async () => {
    app = await openApp({ now });
    const { page } = app;
    await page.getByRole('button', { name: /mode démo/ }).waitFor();
    await scan(page, 'first run');
    expectNoViolations();
  });

  it('on the boathouse page and the coach note', async () => {
    app = await openApp({ now, storage: club({ sessions: envelope({ session: [onTheWater] }) }) });
    const { page } = app;
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .waitFor();
    await scan(page, 'boathouse');

    await page.getByRole('button', { name: /Note du coach/ }).click();
    await page.getByText('Gilets obligatoires', { exact: true }).last().waitFor();
    await scan(page, 'coach note alert');
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    expectNoViolations();
  });

  it('on the start dialog with its rowers menu and the check overlay', async () => {
    app = await openApp({ now, storage: club({ sessions: envelope({ session: [onTheWater] }) }) });
    const { page } = app;
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    const start = page.getByRole('dialog', { name: 'Commencer une sortie' });
    await start.waitFor();
    await start.getByLabel('Rameurs').fill('é');
    await start.locator('[id*="-option-"]').first().waitFor();
    await scan(page, 'start dialog with the rowers menu');
    await page.keyboard.press('Enter');
    await start.getByLabel('Rameurs').fill('br');
    await page.keyboard.press('Enter');
    await start.getByRole('button', { name: 'Commencer la sortie' }).click();
    const overlay = page.getByRole('alertdialog', { name: 'Vérification de la sortie' });
    await overlay.waitFor();
    await scan(page, 'check overlay');
    await overlay.getByRole('button', { name: 'Corriger les informations' }).click();
    await start.getByRole('button', { name: 'Annuler' }).click();
    await start.waitFor({ state: 'detached' });
    expectNoViolations();
  });

  it('on the end dialog with its messages', async () => {
    app = await openApp({ now, storage: club({ sessions: envelope({ session: [onTheWater] }) }) });
    const { page } = app;
    await onWater(page)
      .getByRole('button', { name: /^Double/ })
      .click();
    const end = page.getByRole('dialog', { name: 'Terminer une sortie' });
    await end.getByRole('button', { name: 'Terminer la sortie' }).click();
    await end.getByText('Ce champ est requis').waitFor();
    await end.getByLabel('Il y a eu un incident pendant cette sortie').check();
    await scan(page, 'end dialog');
    await closeDialog(end);
    expectNoViolations();
  });

  it('on the product menu, the leaving question and the password prompt', async () => {
    app = await openApp({ now, storage: club({ sessions: envelope({ session: [onTheWater] }) }) });
    const { page } = app;
    await page.getByRole('button', { name: /Logbook v/ }).click();
    await page.getByRole('dialog').filter({ hasText: 'Zoom' }).waitFor();
    await scan(page, 'product menu');
    await page.getByRole('button', { name: "Fermer l'application" }).click();
    const leave = page.getByRole('alertdialog', { name: "Fermer l'application ?" });
    await leave.waitFor();
    await scan(page, 'leaving confirmation');
    await leave.getByRole('button', { name: 'Annuler' }).click();
    await leave.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Gestion' }).click();
    await page.getByRole('dialog', { name: 'Mot de passe admin' }).waitFor();
    await scan(page, 'password prompt');
    expectNoViolations();
  });

  it('on the logbook page, its export dialog and the export result', async () => {
    app = await openApp({ now, storage: club() });
    const { page } = app;
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    await page.getByText('Aucune session').waitFor();
    await scan(page, 'empty logbook');
    seedSessions(app.host.dataDir);
    await app.reload();
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    await page.getByRole('region', { name: 'Historique des sorties' }).getByRole('listitem').first().waitFor();
    await scan(page, 'logbook');

    await page.getByRole('button', { name: 'Exporter' }).click();
    await answerPassword(page);
    const dialog = page.getByRole('dialog', { name: "Exporter l'historique des sorties" });
    await dialog.getByLabel('Depuis le').fill('2024-03-01');
    await dialog.getByLabel("Jusqu'au").fill('2024-03-05');
    await scan(page, 'export dialog');
    await dialog.getByRole('button', { name: 'Exporter' }).click();
    await dialog.getByText('Export réalisé avec succès').waitFor();
    await scan(page, 'export result');
    expectNoViolations();
  });
});

describe('axe-core finds no violation in management', { timeout: 180_000 }, () => {
  /** Opens Gestion under the password on `tabName`, and a helper that opens a dialog, scans it and closes it. */
  async function openManagement(tabName: string) {
    app = await openApp({ now, storage: club() });
    const { page } = app;
    await page.getByRole('button', { name: 'Gestion' }).click();
    await answerPassword(page);
    const tabs = page.getByRole('navigation', { name: 'Onglets de gestion' });
    await tabs.getByRole('button', { name: tabName, exact: true }).click();
    const openAndScan = async (trigger: Locator, title: string | RegExp, view: string) => {
      await trigger.click();
      const dialog = page.getByRole('dialog', { name: title });
      await dialog.waitFor();
      await scan(page, view);
      await closeDialog(dialog);
    };
    return { page, openAndScan };
  }

  it('on the rowers tab and its dialogs', async () => {
    const { page, openAndScan } = await openManagement('Rameurs');
    await page.getByRole('article', { name: 'Bruno' }).waitFor();
    await scan(page, 'rowers tab');
    await openAndScan(page.getByRole('button', { name: 'Ajouter des rameurs' }), 'Ajouter des rameurs', 'add rowers');
    await openAndScan(
      page.getByRole('button', { name: 'Statistiques rameurs' }),
      'Statistiques rameurs',
      'rower statistics',
    );
    const bruno = page.getByRole('article', { name: 'Bruno' });
    await openAndScan(bruno.getByRole('button', { name: 'Modifier' }), 'Mettre à jour Bruno', 'edit rower');
    await openAndScan(bruno.getByRole('button', { name: /Statistiques/ }), /Bruno/, 'one rower statistics');
    expectNoViolations();
  });

  it('on the rowers tab in bulk edit, its dialog and the archive question', async () => {
    const { page, openAndScan } = await openManagement('Rameurs');
    const bruno = page.getByRole('article', { name: 'Bruno' });
    await bruno.getByRole('button', { name: 'Archiver' }).click();
    await page.getByText('Voulez-vous archiver le rameur', { exact: false }).waitFor();
    await scan(page, 'confirm');
    await page.getByRole('button', { name: 'Cancel', exact: true }).click();
    await page.getByRole('button', { name: /Édition en masse/ }).click();
    await bruno.getByLabel('Sélectionner').check();
    await scan(page, 'bulk edit');
    await openAndScan(
      page.getByRole('button', { name: 'Éditer la sélection' }),
      'Mettre à jour 1 rameurs',
      'bulk edit dialog',
    );
    expectNoViolations();
  });

  it('on the routes tab', async () => {
    const { page } = await openManagement('Parcours');
    await page.getByRole('region', { name: 'Vos parcours' }).waitFor();
    await scan(page, 'routes tab');
    expectNoViolations();
  });

  it('on the boats tab and its dialogs', async () => {
    const { page, openAndScan } = await openManagement('Bateaux');
    await page.getByRole('article', { name: 'Skiff' }).waitFor();
    await scan(page, 'boats tab');
    await openAndScan(page.getByRole('button', { name: 'Ajouter des bateaux' }), 'Ajouter des bateaux', 'add boats');
    await openAndScan(
      page.getByRole('button', { name: 'Statistiques bateaux' }),
      'Statistiques bateaux',
      'boat statistics',
    );
    const skiff = page.getByRole('article', { name: 'Skiff' });
    await openAndScan(skiff.getByRole('button', { name: 'Statistiques du bateau' }), /Skiff/, 'one boat statistics');
    await openAndScan(skiff.getByRole('button', { name: 'Niveau minimal' }), 'Gestion niveau de Skiff', 'boat level');
    expectNoViolations();
  });

  it('on the general settings tab and its dialogs', async () => {
    const { page, openAndScan } = await openManagement('Paramètres divers');
    await page.getByRole('region', { name: 'Paramètres divers' }).waitFor();
    await scan(page, 'misc settings tab');
    await openAndScan(
      page.getByRole('button', { name: 'Configurer les niveaux des bateaux' }),
      'Configuration des niveaux des bateaux',
      'boat type levels',
    );
    await page.getByRole('button', { name: 'Supprimer toutes les données' }).click();
    await answerPassword(page);
    const deleteAll = page.getByRole('dialog', { name: 'Supprimer toutes les données !' });
    await deleteAll.waitFor();
    await scan(page, 'delete all data');
    await closeDialog(deleteAll);
    expectNoViolations();
  });
});

describe('assistive texts', () => {
  it('are French in the rowers field, on its chips, in the toasts and on the zoom buttons', async () => {
    app = await openApp({ now, storage: club({ sessions: envelope({ session: [onTheWater] }) }) });
    const { page } = app;
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    const start = page.getByRole('dialog', { name: 'Commencer une sortie' });
    const live = start.locator('[aria-live]');
    await start.getByLabel('Rameurs').fill('br');
    await expect.poll(() => live.textContent()).toMatch(/1 résultat disponible pour la recherche br\./);
    expect(await live.textContent()).toContain('Utilisez Haut et Bas pour parcourir les options');
    await page.keyboard.press('Enter');
    await expect.poll(() => live.textContent()).toContain('option Bruno (J14 - Loisir) choisie.');
    await start.getByRole('button', { name: 'Retirer Bruno (J14 - Loisir)' }).click();
    await expect.poll(() => live.textContent()).toContain('option Bruno (J14 - Loisir) retirée.');
    await start.getByRole('button', { name: 'Close' }).click();

    await onWater(page)
      .getByRole('button', { name: /^Double/ })
      .click();
    const end = page.getByRole('dialog', { name: 'Terminer une sortie' });
    await end.getByRole('button', { name: 'Maintenant !' }).click();
    await end.getByRole('button', { name: 'Terminer la sortie' }).click();
    const toasts = page.getByRole('region', { name: 'Notifications (Alt+T)' });
    await toasts.getByText('La fin de la sortie a bien été enregistrée').waitFor();
    await toasts.getByRole('button', { name: 'Fermer la notification' }).click();

    await page.getByRole('button', { name: /Logbook v/ }).click();
    const menu = page.getByRole('dialog', { name: "Menu de l'application" });
    for (const name of ['Réduire le zoom', 'Agrandir le zoom']) await menu.getByRole('button', { name }).waitFor();
  });
});
