// Every dialog by keyboard alone in Chromium: it takes the focus when it opens (a form on its first field),
// keeps Tab inside, closes on one Escape and gives the focus back to its opener, through the admin prompt
// too; a refused form moves the focus to its first invalid field, which its error line describes.
import { readdirSync } from 'node:fs';
import { afterEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { envelope, hostPaths, openApp, type AppUnderTest } from './harness';
import { adminPassword, openSeededLogbook, storage as logbookStorage } from './logbook-fixture';
import { chromiumProbe, describedBy, expectTabRing } from './tab-ring';

const club = {
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: JSON.parse(logbookStorage.clubOverview) as unknown,
  sessions: envelope({
    session: [
      {
        id: 'session-out',
        rowers: [{ id: 'rb', name: 'Bruno' }],
        route: null,
        boat: { id: 'b1', name: 'Héron' },
        startDateTime: '2024-03-17T07:00:00.000Z',
        comment: '',
        endDateTime: null,
      },
    ],
  }),
};
const clubWithTwoBoats = {
  ...club,
  clubOverview: envelope({
    clubOverview: {
      ...(JSON.parse(logbookStorage.clubOverview) as { state: { clubOverview: object } }).state.clubOverview,
      boats: [
        { id: 'b1', name: 'Héron', type: 'ONE_ROWER_COXLESS' },
        { id: 'b2', name: 'Cygne', type: 'ONE_ROWER_COXLESS' },
      ],
    },
    coachNote: '',
  }),
};

// 17 March 2024, 09:05 in Paris.
const now = new Date('2024-03-17T08:05:00.000Z');

let app: AppUnderTest | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const isFocused = (locator: Locator) => locator.evaluate((el) => el === document.activeElement);
const focusedId = (page: Page) => page.evaluate(() => document.activeElement?.id ?? '');

/** Presses Enter on the control, then answers the admin prompt by typing, as a keyboard user does. */
async function openThroughPrompt(page: Page, opener: Locator) {
  await opener.focus();
  await page.keyboard.press('Enter');
  await page.getByRole('dialog', { name: 'Mot de passe admin' }).waitFor();
  await expect.poll(() => page.evaluate(() => (document.activeElement as HTMLInputElement)?.type)).toBe('password');
  await page.keyboard.type(adminPassword);
  await page.keyboard.press('Enter');
}

async function openManagement(page: Page) {
  await openThroughPrompt(page, page.getByRole('button', { name: 'Gestion', exact: true }));
  await page.getByRole('navigation', { name: 'Onglets de gestion' }).waitFor();
}

const managementTab = (page: Page, name: string) =>
  page.getByRole('navigation', { name: 'Onglets de gestion' }).getByRole('button', { name, exact: true });

describe('dialogs by keyboard', () => {
  it('the archive confirmation starts on "Cancel", keeps Tab inside, and Enter there archives nothing', async () => {
    app = await openApp({ now, storage: club });
    const { page } = app;
    await openManagement(page);
    const archive = page.getByRole('article', { name: 'Bruno' }).getByRole('button', { name: 'Archiver' });
    await archive.focus();
    await page.keyboard.press('Enter');
    const confirm = page.getByRole('alertdialog', { name: 'Confirmation' });
    await confirm.waitFor();
    await expect.poll(() => isFocused(confirm.getByRole('button', { name: 'Cancel' }))).toBe(true);
    expect(await describedBy(confirm)).toMatch(/^Voulez-vous archiver le rameur "Bruno" \?/);
    // The bottom bar beneath is out of reach: its "Logbook" would open under the open question.
    expect(
      await page.getByRole('button', { name: 'Logbook', exact: true }).evaluate((el) => el.closest('[inert]') !== null),
    ).toBe(true);
    await expectTabRing(chromiumProbe(page, confirm), ['Cancel', 'OK']);

    await confirm.getByRole('button', { name: 'Cancel' }).focus();
    await page.keyboard.press('Enter');
    await confirm.waitFor({ state: 'detached' });
    await expect.poll(() => isFocused(archive)).toBe(true);
    expect(await page.getByRole('article', { name: 'Bruno' }).count()).toBe(1);
  });

  it('"Supprimer toutes les données !" opens on its sentence, a typed blank never closes it, Escape gives the focus back', async () => {
    app = await openApp({ now, storage: club });
    const { page } = app;
    await openManagement(page);
    await managementTab(page, 'Paramètres divers').click();
    const opener = page.getByRole('button', { name: 'Supprimer toutes les données', exact: true });
    await openThroughPrompt(page, opener);
    const dialog = page.getByRole('dialog', { name: 'Supprimer toutes les données !' });
    await dialog.waitFor();
    await expect.poll(() => focusedId(page)).toBe('delete-all-sentence');
    await page.keyboard.type('Ff bjlmptpp ');
    await page.keyboard.press('Enter');
    expect(await dialog.isVisible()).toBe(true);
    expect(await dialog.getByLabel(/Confirmez en écrivant exactement/).inputValue()).toBe('Ff bjlmptpp \n');
    // The password field, then the close control (the delete button is disabled), then round again.
    await expectTabRing(chromiumProbe(page, dialog), ['delete-all-sentence', 'password', 'Close']);
    expect(await page.locator('#coachnote').inputValue()).toBe('');

    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => isFocused(opener)).toBe(true);
  });

  it('the statistics dialog closes on Escape and gives the focus back to its button', async () => {
    app = await openApp({ now, storage: club });
    const { page } = app;
    await openManagement(page);
    const opener = page.getByRole('button', { name: 'Statistiques rameurs' });
    await opener.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Statistiques rameurs' });
    await dialog.waitFor();
    await expect.poll(() => dialog.evaluate((el) => el.contains(document.activeElement))).toBe(true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => isFocused(opener)).toBe(true);
  });

  it('the export opens on "Depuis le", closes on one Escape, and its success overlay holds the keyboard', async () => {
    app = await openApp({ now, storage: logbookStorage });
    const { page } = app;
    await openSeededLogbook(app);
    await page.getByText('Page 1 sur 2').waitFor();

    const opener = page
      .getByRole('region', { name: 'Historique des sorties' })
      .getByRole('button', { name: 'Exporter' });
    const dialog = page.getByRole('dialog', { name: "Exporter l'historique des sorties" });
    await openThroughPrompt(page, opener);
    await dialog.waitFor();
    await expect.poll(() => focusedId(page)).toBe('fromDate');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => isFocused(opener)).toBe(true);

    await openThroughPrompt(page, opener);
    await expect.poll(() => focusedId(page)).toBe('fromDate');
    await dialog.getByLabel('Type de fichier').selectOption('csv');
    await dialog.getByRole('button', { name: 'Exporter' }).focus();
    await page.keyboard.press('Enter');
    const overlay = dialog.getByRole('alertdialog', { name: /^Export réalisé avec succès/ });
    await overlay.waitFor();
    await expect.poll(() => isFocused(overlay.getByRole('button', { name: 'Créer un nouveau export' }))).toBe(true);
    const form = dialog.locator('form');
    expect(await form.evaluate((el) => (el as HTMLElement).inert)).toBe(true);
    await expectTabRing(chromiumProbe(page, overlay), ['Créer un nouveau export', 'Revenir à la liste des sorties']);
    // Enter answers the overlay: one file, and the form back.
    await overlay.getByRole('button', { name: 'Créer un nouveau export' }).focus();
    await page.keyboard.press('Enter');
    await overlay.waitFor({ state: 'detached' });
    expect(readdirSync(hostPaths(app.host.dataDir).downloads)).toHaveLength(1);
    expect(await form.evaluate((el) => (el as HTMLElement).inert)).toBe(false);
  });
});

describe('a refusal is heard', () => {
  /** The field has the focus, is invalid, and its description holds the message. */
  async function expectRefused(field: Locator, message: string) {
    await expect.poll(() => isFocused(field)).toBe(true);
    expect(await field.getAttribute('aria-invalid')).toBe('true');
    expect(await describedBy(field)).toContain(message);
  }

  it('the start dialog focuses the rowers field and says why', async () => {
    app = await openApp({ now, storage: clubWithTwoBoats });
    const { page } = app;
    await page
      .getByRole('region', { name: 'Bateaux disponibles', exact: true })
      .getByRole('button', { name: /^Cygne/ })
      .click();
    const dialog = page.getByRole('dialog', { name: 'Commencer une sortie' });
    await dialog.getByRole('button', { name: 'Commencer la sortie' }).focus();
    await page.keyboard.press('Enter');
    await expectRefused(dialog.getByLabel('Rameurs'), 'Veuillez sélectionner au moins un rameur');
  });

  it('the end dialog focuses the end field for an empty end and for an end before the start', async () => {
    app = await openApp({ now, storage: club });
    const { page } = app;
    await page
      .getByRole('region', { name: "Bateaux en cours d'utilisation", exact: true })
      .getByRole('button', { name: /^Héron/ })
      .click();
    const dialog = page.getByRole('dialog', { name: 'Terminer une sortie' });
    const end = dialog.getByLabel('Date et heure de la fin');
    await dialog.getByRole('button', { name: 'Terminer la sortie' }).focus();
    await page.keyboard.press('Enter');
    await expectRefused(end, 'Ce champ est requis');

    await end.fill('2024-03-17T07:30');
    await dialog.getByRole('button', { name: 'Terminer la sortie' }).focus();
    await page.keyboard.press('Enter');
    await expectRefused(end, 'La date de fin doit être postérieure à la date de début');
  });

  it('the export focuses an emptied date field with "Date invalide"', async () => {
    app = await openApp({ now, storage: logbookStorage });
    const { page } = app;
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    await openThroughPrompt(
      page,
      page.getByRole('region', { name: 'Historique des sorties' }).getByRole('button', { name: 'Exporter' }),
    );
    const dialog = page.getByRole('dialog', { name: "Exporter l'historique des sorties" });
    await dialog.getByLabel("Jusqu'au").fill('');
    await dialog.getByRole('button', { name: 'Exporter' }).focus();
    await page.keyboard.press('Enter');
    await expectRefused(dialog.getByLabel("Jusqu'au"), 'Date invalide');
    expect(await dialog.getByLabel('Depuis le').getAttribute('aria-invalid')).toBeNull();
  });

  it('the rower edit focuses a blank name', async () => {
    app = await openApp({ now, storage: club });
    const { page } = app;
    await openManagement(page);
    await page.getByRole('article', { name: 'Bruno' }).getByRole('button', { name: 'Modifier' }).click();
    const dialog = page.getByRole('dialog', { name: 'Mettre à jour Bruno' });
    const name = dialog.getByLabel('Nom');
    await expect.poll(() => isFocused(name)).toBe(true);
    await name.fill('  ');
    await dialog.getByRole('button', { name: 'Mettre à jour la configuration' }).focus();
    await page.keyboard.press('Enter');
    await expectRefused(name, 'Le nom ne peut pas être vide');
  });

  it('the first-run page ties its help lines to their fields, and focuses the password first', async () => {
    app = await openApp({ now });
    const { page } = app;
    const password = page.getByLabel('Mot de passe');
    expect(await describedBy(password)).toBe('Le mot de passe sera utile pour protéger les actions sensibles.');
    expect(await describedBy(page.getByLabel('Parcours (facultatif)'))).toBe(
      'Entrez le nom de vos parcours, un par ligne',
    );
    await page.getByRole('button', { name: /Valider les informations/ }).focus();
    await page.keyboard.press('Enter');
    await expectRefused(password, 'Le mot de passe est obligatoire.');
    expect(await describedBy(password)).toBe(
      'Le mot de passe sera utile pour protéger les actions sensibles. | Le mot de passe est obligatoire.',
    );
    const boats = page.getByLabel('Bateaux', { exact: true });
    expect(await boats.getAttribute('aria-invalid')).toBe('true');
    expect(await describedBy(boats)).toBe('Entrez le nom de vos bateaux, un par ligne | Entrez au moins un bateau.');
  });
});
