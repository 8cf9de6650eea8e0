// Long names and words stay inside the window, measured in Chromium at the smallest supported window
// (1024×600), at 125 % there, and at the usual 1280×800: nothing sticks out of its page or dialog.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { afterEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { envelope, hostPaths, openApp, type AppUnderTest } from './harness';

const adminPassword = 'rame2024';
const digest = createHash('sha256').update(adminPassword, 'utf8').digest('hex');

const longBoat = "Quatre barré de l'Association Sportive Nautique de Saint-Martin-de-Ré 02";
const shortBoat = '100 Sommets';
const longRower = 'Marie-Charlotte de La Rochefoucauld-Montmorency-Laval';
const longRoute = 'Boucle des trois ponts par le bras mort et retour par le canal de décharge';
const longWord = 'https://club.example.invalid/' + 'a'.repeat(180);

const boats = [
  { id: 'boat-long', name: longBoat, isInMaintenance: false, type: 'FOUR_ROWERS_COXED' },
  { id: 'boat-short', name: shortBoat, isInMaintenance: false, type: 'ONE_ROWER_COXLESS' },
  { id: 'boat-out', name: `${longBoat} bis`, isInMaintenance: false, type: 'TWO_ROWERS_COXLESS' },
  { id: 'boat-quattro', name: 'Quattro', isInMaintenance: false, type: 'FOUR_ROWERS_COXLESS' },
];
const rowers = [
  { id: 'rower-long', name: longRower, category: 'Senior', type: 'competitor' },
  { id: 'rower-word', name: longWord.slice(0, 90) },
];
const routes = [{ id: 'route-long', name: longRoute }];

const storage = (zoom: string) => ({
  'onboarding-storage': envelope({ isOnboarded: true }),
  zoomLevel: zoom,
  clubOverview: envelope({
    clubOverview: { club: { password: digest }, boats, routes, rowers },
    coachNote: `Attention : ${longWord}`,
  }),
  sessions: envelope({
    session: [
      {
        id: 'session-out',
        rowers: rowers.map(({ id, name }) => ({ id, name })),
        route: routes[0],
        boat: { id: 'boat-out', name: `${longBoat} bis` },
        startDateTime: '2024-03-17T07:00:00.000Z',
        estimatedEndDateTime: '2024-03-17T08:30:00.000Z',
        comment: longWord,
        endDateTime: null,
      },
      {
        id: 'session-quattro',
        rowers: [{ id: 'rower-long', name: longRower }],
        route: routes[0],
        boat: { id: 'boat-quattro', name: 'Quattro' },
        startDateTime: '2024-03-17T07:00:00.000Z',
        estimatedEndDateTime: '2024-03-17T08:30:00.000Z',
        comment: '',
        endDateTime: null,
      },
    ],
  }),
  incidents: envelope({
    incidents: [
      { id: 'i1', message: longWord, sessionId: 's1', datetime: '2024-03-03T10:00:00.000Z', boatId: 'boat-long' },
    ],
  }),
});

const now = new Date('2024-03-17T08:05:00.000Z');

let app: AppUnderTest | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

/**
 * The elements inside `container` (and the container itself) whose box reaches past its left or right
 * edge, or past the window's: cut off, or pushing the page wider than the window.
 */
function stickingOut(container: Locator) {
  return container.evaluate((root) => {
    const frame = root.getBoundingClientRect();
    const left = Math.max(frame.left, 0) - 0.5;
    const right = Math.min(frame.right, document.documentElement.clientWidth) + 0.5;
    const name = (el: Element) =>
      `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''} "${(el.textContent ?? '').trim().slice(0, 30)}"`;
    return [root, ...root.querySelectorAll('*')]
      .filter((el) => {
        const box = el.getBoundingClientRect();
        if (box.width <= 1 || box.height <= 1) return false;
        return box.left < left || box.right > right;
      })
      .map(name);
  });
}

const pageWiderThanWindow = (page: Page) =>
  page.evaluate(() => document.documentElement.scrollWidth > document.documentElement.clientWidth);

async function answerPassword(page: Page) {
  const prompt = page.getByRole('dialog', { name: 'Mot de passe admin' });
  await prompt.locator('input').fill(adminPassword);
  await prompt.getByRole('button', { name: 'Soumettre' }).click();
  await prompt.waitFor({ state: 'detached' });
}

const sizes = [
  { name: '1024×600', viewport: { width: 1024, height: 600 }, zoom: '16px' },
  { name: '1024×600 at 125 %', viewport: { width: 1024, height: 600 }, zoom: '20px' },
  { name: '1280×800', viewport: { width: 1280, height: 800 }, zoom: '16px' },
];

describe.each(sizes)('long texts at $name', { timeout: 120_000 }, ({ viewport, zoom }) => {
  it('keep the boathouse, its two panel headers level, and the start dialog inside the window', async () => {
    app = await openApp({ now, viewport, storage: storage(zoom) });
    const { page } = app;
    const available = page.getByRole('region', { name: 'Bateaux disponibles', exact: true });
    const onWater = page.getByRole('region', { name: "Bateaux en cours d'utilisation", exact: true });
    await available.getByRole('button', { name: longBoat }).waitFor();
    await onWater.getByRole('button', { name: new RegExp(`^${longBoat} bis`) }).waitFor();

    expect(await pageWiderThanWindow(page)).toBe(false);
    expect(await stickingOut(page.locator('main'))).toEqual([]);
    const headerHeights = await Promise.all(
      [available, onWater].map((panel) => panel.locator('header').evaluate((el) => el.getBoundingClientRect().height)),
    );
    expect(headerHeights[0]).toBe(headerHeights[1]);
    // A title is cut only once the search field beside it is down to its least, and is whole in its tooltip.
    for (const [panel, title] of [
      [available, 'Bateaux disponibles'],
      [onWater, "Bateaux en cours d'utilisation"],
    ] as const) {
      const heading = panel.getByRole('heading', { name: title });
      expect(await heading.getAttribute('title')).toBe(title);
      const cut = await heading.locator('span').evaluate((el) => el.scrollWidth > el.clientWidth);
      const searchWidth = (await panel.getByPlaceholder('Rechercher un bateau...').boundingBox())!.width;
      if (cut) expect(searchWidth).toBeCloseTo(6 * (parseFloat(zoom) || 16), 0);
    }
    // The coach's note is cut to one line, and read whole under the pointer.
    expect(await page.getByRole('button', { name: /^Note du coach/ }).getAttribute('title')).toBe(
      `Attention : ${longWord}`,
    );

    // A short name stays on one line; the long route beside it wraps instead.
    const quattro = onWater.getByRole('button', { name: /^Quattro/ }).getByText('Quattro', { exact: true });
    const lines = await quattro.evaluate((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return range.getClientRects().length;
    });
    expect(lines).toBe(1);

    await available.getByRole('button', { name: longBoat }).click();
    const dialog = page.getByRole('dialog', { name: 'Commencer une sortie' });
    await dialog.getByLabel('Parcours').waitFor();
    await dialog.getByLabel('Rameurs').fill('marie');
    await page.keyboard.press('Enter');
    await dialog.getByLabel('Rameurs').fill('https');
    await page.keyboard.press('Enter');
    await dialog.getByLabel('Commentaire').fill(longWord);
    expect(await stickingOut(dialog)).toEqual([]);
    expect(await dialog.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
    // What a field or a chip cuts is whole under the pointer.
    expect(await dialog.getByLabel('Bateau', { exact: true }).getAttribute('title')).toBe(longBoat);
    expect(await dialog.getByTitle(`${longRower} (Senior - Compétiteur)`, { exact: true }).count()).toBe(1);
  });

  it('keep "Exporter" and the incidents panel of the logbook in the window past a 200-letter word', async () => {
    app = await openApp({ now, viewport, storage: storage(zoom) });
    const { page } = app;
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    await page.getByText('Aucune session').waitFor();
    execFileSync('sqlite3', [
      hostPaths(app.host.dataDir).mainDb,
      `INSERT INTO session (id, boat_id, start_date_time, route_id, end_date_time, comment)
         VALUES ('s1', 'boat-long', '2024-03-03T09:00', 'route-long', '2024-03-03T10:30', '${longWord}');
       INSERT INTO session_rowers (session_id, rower_id) VALUES ('s1', 'rower-long'), ('s1', 'rower-word');`,
    ]);
    await app.reload();
    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    const sessions = page.getByRole('region', { name: 'Historique des sorties' });
    await sessions.getByRole('listitem').first().waitFor();

    expect(await pageWiderThanWindow(page)).toBe(false);
    expect(await stickingOut(page.locator('main'))).toEqual([]);
    const exportButton = page.getByRole('button', { name: 'Exporter' });
    const incidents = page.getByRole('region', { name: 'Historique des incidents' });
    for (const shown of [exportButton, incidents]) {
      const box = (await shown.boundingBox())!;
      expect(box.x + box.width).toBeLessThanOrEqual(viewport.width);
      expect(box.width).toBeGreaterThan(0);
    }
  });

  it('show every name of the management tabs whole under the pointer and to assistive technology', async () => {
    app = await openApp({ now, viewport, storage: storage(zoom) });
    const { page } = app;
    await page.getByRole('button', { name: 'Gestion' }).click();
    await answerPassword(page);
    const tabs = page.getByRole('navigation', { name: 'Onglets de gestion' });
    const rem = await page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).fontSize));

    const cases: Array<{ tab: string; role: 'article' | 'listitem'; names: string[] }> = [
      { tab: 'Rameurs', role: 'article', names: [longRower] },
      { tab: 'Parcours', role: 'listitem', names: [longRoute] },
      { tab: 'Bateaux', role: 'article', names: [longBoat, shortBoat] },
    ];
    for (const { tab, role, names } of cases) {
      await tabs.getByRole('button', { name: tab, exact: true }).click();
      for (const name of names) {
        const card = page.getByRole(role, { name, exact: true });
        await card.waitFor();
        expect(await stickingOut(card), `${tab}: ${name}`).toEqual([]);
        const shownName = card.getByTitle(name, { exact: true });
        expect(await shownName.textContent()).toBe(name);
        // Room for a few letters of the name beside the card's controls, not one.
        expect((await shownName.boundingBox())!.width, `${tab}: ${name}`).toBeGreaterThanOrEqual(
          Math.min(3 * rem, await shownName.evaluate((el) => el.scrollWidth)),
        );
      }
      expect(await pageWiderThanWindow(page)).toBe(false);
    }
  });
});

const boxOf = (locator: Locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON() as DOMRect);
const overlaps = (a: DOMRect, b: DOMRect) =>
  a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

describe('what a member sees while dialogs and toasts come and go', { timeout: 120_000 }, () => {
  it('keeps the start dialog its size while it leaves', async () => {
    app = await openApp({ now, viewport: { width: 1024, height: 600 }, storage: storage('16px') });
    const { page } = app;
    await page
      .getByRole('region', { name: 'Bateaux disponibles', exact: true })
      .getByRole('button', { name: shortBoat })
      .click();
    const dialog = page.getByRole('dialog', { name: 'Commencer une sortie' });
    await dialog.getByLabel('Rameurs').waitFor();
    // Its laid-out height, which the scale of its animations leaves alone.
    const height = (dialog: Locator) => dialog.evaluate((el) => (el as HTMLElement).offsetHeight);
    const open = await height(dialog);
    // The exit animation, a hundred times slower, is caught while it runs.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Animation.enable');
    await cdp.send('Animation.setPlaybackRate', { playbackRate: 0.01 });
    await dialog.getByRole('button', { name: 'Annuler' }).click();
    const leaving = page.locator('[role="dialog"][data-state="closed"]');
    await leaving.waitFor();
    expect(await height(leaving)).toBe(open);
    await cdp.send('Animation.setPlaybackRate', { playbackRate: 1 });
    await leaving.waitFor({ state: 'detached' });
  });

  it('shows a toast beside the buttons of a dialog at 800×600, never over them', async () => {
    app = await openApp({ now, viewport: { width: 800, height: 600 }, storage: storage('16px') });
    const { page } = app;
    const onWater = page.getByRole('region', { name: "Bateaux en cours d'utilisation", exact: true });
    await onWater.getByRole('button', { name: /^Quattro/ }).click();
    const end = page.getByRole('dialog', { name: 'Terminer une sortie' });
    await end.getByRole('button', { name: 'Maintenant !' }).click();
    await end.getByRole('button', { name: 'Terminer la sortie' }).click();
    const toast = page.locator('[data-sonner-toast]', { hasText: 'La fin de la sortie a bien été enregistrée' });
    // Under the pointer the toast stays; the next dialog is opened from the keyboard.
    await toast.hover();
    await end.waitFor({ state: 'detached' });
    const quattro = page.getByRole('region', { name: 'Bateaux disponibles', exact: true }).getByRole('button', {
      name: /^Quattro/,
    });
    await quattro.focus();
    await page.keyboard.press('Enter');
    const start = page.getByRole('dialog', { name: 'Commencer une sortie' });
    await start.getByLabel('Rameurs').waitFor();
    await start.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await toast.waitFor();
    const toastBox = await boxOf(toast);
    for (const name of ['Annuler', 'Commencer la sortie']) {
      expect(overlaps(toastBox, await boxOf(start.getByRole('button', { name, exact: true }))), name).toBe(false);
    }
    expect((await boxOf(start)).bottom).toBeLessThanOrEqual(toastBox.top);
  });
});
