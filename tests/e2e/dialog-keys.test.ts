// The start and end dialogs by keyboard and pointer in Chromium: keys meant for the rowers' menu stay
// in it, a pending check owns the focus, the alert answers over a modal dialog, an end being saved
// cannot be dismissed, and a press beside the incident box's check box leaves it alone.
import { createHash } from 'node:crypto';
import { afterEach, describe, expect, it } from 'vitest';
import type { Locator, Page, Route } from 'playwright-core';
import { envelope, openApp, queryMainDb, type AppUnderTest } from './harness';
import { chromiumProbe, describedBy, expectTabRing } from './tab-ring';

// An onboarded club has an administrator password; these tests never ask for it.
const clubDigest = createHash('sha256').update('rame2024', 'utf8').digest('hex');

const rowers = [
  { id: 'rower-alice', name: 'Alice', category: 'Senior', type: 'competitor' },
  { id: 'rower-bob', name: 'Bob', category: 'J14', type: 'recreational' },
];
const boats = [
  { id: 'boat-skiff', name: 'Skiff', isInMaintenance: false, type: 'ONE_ROWER_COXLESS' },
  { id: 'boat-double', name: 'Double', isInMaintenance: false, type: 'TWO_ROWERS_COXLESS' },
];
const onTheWater = {
  id: 'session-out',
  rowers: [{ id: 'rower-bob', name: 'Bob' }],
  route: null,
  boat: { id: 'boat-skiff', name: 'Skiff' },
  startDateTime: '2024-03-17T07:00:00.000Z',
  comment: '',
  endDateTime: null,
};
const storage = (coachNote = '') => ({
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({ clubOverview: { club: { password: clubDigest }, boats, routes: [], rowers }, coachNote }),
  sessions: envelope({ session: [onTheWater] }),
});

// 17 March 2024, 09:05 in Paris.
const now = new Date('2024-03-17T08:05:00.000Z');

let app: AppUnderTest | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const available = (page: Page) => page.getByRole('region', { name: 'Bateaux disponibles', exact: true });
const onWater = (page: Page) => page.getByRole('region', { name: "Bateaux en cours d'utilisation", exact: true });
const startDialog = (page: Page) => page.getByRole('dialog', { name: 'Commencer une sortie' });
const storedSessions = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('sessions') ?? 'null')?.state?.session as Array<{ id: string }>);
const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? '');
const isInert = (locator: Locator) => locator.evaluate((el) => el.closest('[inert]') !== null);

async function openStart(page: Page) {
  await available(page)
    .getByRole('button', { name: /^Double/ })
    .click();
  const dialog = startDialog(page);
  await dialog.getByLabel('Rameurs').waitFor();
  return dialog;
}

describe('the rowers field by keyboard', () => {
  it('folds only its menu on Escape, and Enter with "No options" submits nothing', async () => {
    app = await openApp({ now, storage: storage() });
    const { page } = app;
    const dialog = await openStart(page);
    await dialog.getByLabel('Commentaire').fill('vent de face');
    const rowersField = dialog.getByLabel('Rameurs');
    await rowersField.fill('ali');
    await page.keyboard.press('Enter');
    await dialog.getByText('Alice (Senior - Compétiteur)', { exact: true }).waitFor();

    await rowersField.fill('zzz');
    await dialog.getByText('No options').waitFor();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    await dialog.getByText('No options').waitFor({ state: 'detached' });
    expect(await rowersField.inputValue()).toBe('');
    expect(await rowersField.evaluate((el) => el === document.activeElement)).toBe(true);
    // Still open with what was typed, and nothing started: the one rower would have asked for a check.
    expect(await dialog.getByLabel('Commentaire').inputValue()).toBe('vent de face');
    expect(await page.getByRole('alertdialog', { name: 'Vérification de la sortie' }).count()).toBe(0);
    expect((await storedSessions(page)).map((session) => session.id)).toEqual(['session-out']);

    // With the menu folded, Escape closes the dialog as before.
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });
});

describe('the check overlay', () => {
  it('takes the focus, leaves the form under it out of reach, and gives the focus back on "Corriger"', async () => {
    app = await openApp({ now, storage: storage() });
    const { page } = app;
    const dialog = await openStart(page);
    await dialog.getByLabel('Rameurs').fill('ali');
    await page.keyboard.press('Enter');
    await dialog.getByRole('button', { name: 'Commencer la sortie' }).focus();
    await page.keyboard.press('Enter');
    const overlay = page.getByRole('alertdialog', { name: 'Vérification de la sortie' });
    await overlay.waitFor();
    await expect.poll(() => focusedText(page)).toBe('Corriger les informations');

    const form = page.getByRole('form', { name: 'Commencer une sortie' });
    expect(await form.evaluate((el) => (el as HTMLElement).inert)).toBe(true);
    expect(await describedBy(overlay)).toMatch(/^Vous avez renseigné 1 rameur\(s\)/);
    await expectTabRing(chromiumProbe(page, overlay), ['Corriger les informations', 'Commencer la sortie']);
    await overlay.getByRole('button', { name: 'Corriger les informations' }).click();
    await overlay.waitFor({ state: 'detached' });
    expect(await form.evaluate((el) => (el as HTMLElement).inert)).toBe(false);
    await expect.poll(() => focusedText(page)).toBe('Commencer la sortie');
    expect(await dialog.getByText('Alice (Senior - Compétiteur)', { exact: true }).count()).toBe(1);
  });
});

describe('the alert and the confirmation', () => {
  it('the alert takes the focus on "OK", keeps Tab inside and the page inert, and Enter answers it', async () => {
    app = await openApp({ now, storage: storage('Gilets obligatoires') });
    const { page } = app;
    const opener = page.getByRole('button', { name: /^Note du coach/ });
    await opener.focus();
    await page.keyboard.press('Enter');
    const alert = page.getByRole('alertdialog', { name: 'Information' });
    await alert.waitFor();
    await expect.poll(() => focusedText(page)).toBe('OK');
    expect(await describedBy(alert)).toBe('Gilets obligatoires');
    expect(await alert.evaluate((el) => el.closest('#root') === null)).toBe(true);
    // Nothing beneath takes a key or the pointer: not the boats, not the bottom bar.
    expect(await isInert(page.getByRole('button', { name: 'Logbook', exact: true }))).toBe(true);
    expect(await isInert(available(page).getByRole('button', { name: /^Double/ }))).toBe(true);
    await expectTabRing(chromiumProbe(page, alert), ['OK']);

    await page.keyboard.press('Enter');
    await alert.waitFor({ state: 'detached' });
    await expect.poll(() => opener.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await isInert(page.getByRole('button', { name: 'Logbook', exact: true }))).toBe(false);
  });
});

describe('the end dialog', () => {
  it('cannot be dismissed while its end is being saved, and the end is written once', async () => {
    app = await openApp({ now, storage: storage() });
    const { page } = app;
    // Hold the logbook write until the dialog has been tried every way out.
    let held: Route | undefined;
    let release: () => void = () => undefined;
    const released = new Promise<void>((resolve) => (release = resolve));
    await page.route(/ipc\.localhost/, async (route) => {
      if (!held && /insert into\W+session\W/i.test(route.request().postData() ?? '')) {
        held = route;
        await released;
      }
      await route.continue();
    });

    await onWater(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    const dialog = page.getByRole('dialog', { name: 'Terminer une sortie' });
    await dialog.getByRole('button', { name: 'Maintenant !' }).click();
    await dialog.getByRole('button', { name: 'Terminer la sortie' }).click();
    await expect.poll(() => held !== undefined).toBe(true);

    expect(await dialog.getByRole('button', { name: 'Annuler' }).isDisabled()).toBe(true);
    expect(await dialog.getByRole('button', { name: 'Close' }).isDisabled()).toBe(true);
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    expect(await dialog.isVisible()).toBe(true);

    release();
    await page.getByText('La fin de la sortie a bien été enregistrée').waitFor();
    await dialog.waitFor({ state: 'detached' });
    expect(await storedSessions(page)).toEqual([]);
    expect(queryMainDb(app.host.dataDir, 'select id from session')).toEqual([{ id: 'session-out' }]);
  });

  it('keeps the incident ticked and its description when the box is pressed beside its check box line', async () => {
    app = await openApp({ now, storage: storage() });
    const { page } = app;
    await onWater(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    const dialog = page.getByRole('dialog', { name: 'Terminer une sortie' });
    const checkbox = dialog.getByLabel('Il y a eu un incident pendant cette sortie');
    await checkbox.check();
    const description = dialog.getByPlaceholder("Décrivez l'incident qui a eu lieu...");
    await description.fill('Dérive abîmée');

    const box = checkbox.locator('xpath=ancestor::*[contains(@class, "bg-gray-50")][1]');
    const { width, height } = (await box.boundingBox())!;
    for (const position of [
      { x: 4, y: height - 4 },
      { x: width - 4, y: 4 },
      { x: width / 2, y: height - 4 },
    ]) {
      await box.click({ position });
      expect(await checkbox.isChecked()).toBe(true);
      expect(await description.inputValue()).toBe('Dérive abîmée');
    }
    // The check box's own line still toggles it.
    await dialog.getByText('Il y a eu un incident pendant cette sortie').click();
    expect(await checkbox.isChecked()).toBe(false);
  });
});
