// The bottom bar, the zoom, the administrator prompt and leaving the application, in Chromium
// against the loopback test host.
import { createHash } from 'node:crypto';
import { afterEach, describe, expect, it } from 'vitest';
import { envelope, openApp, type AppUnderTest } from './harness';

const PASSWORD = 'rame2024';
const digest = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');

const clubStorage = (extra: Record<string, unknown> = {}) => ({
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({
    clubOverview: {
      club: { password: digest(PASSWORD) },
      boats: [{ id: 'boat-skiff', name: 'Skiff', isInMaintenance: false, type: 'ONE_ROWER_COXLESS' }],
      routes: [],
      rowers: [{ id: 'rower-alice', name: 'Alice' }],
    },
    coachNote: '',
  }),
  ...extra,
});

let app: AppUnderTest | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

async function openClub(extra?: Record<string, unknown>) {
  app = await openApp({ storage: clubStorage(extra) });
  await app.page.getByRole('button', { name: 'Boathouse' }).waitFor();
  return app;
}

const rootFontSize = (a: AppUnderTest) =>
  a.page.evaluate(() => ({
    property: document.documentElement.style.getPropertyValue('--root-font-size'),
    computed: getComputedStyle(document.documentElement).fontSize,
    stored: localStorage.getItem('zoomLevel'),
  }));

async function openProductMenu(a: AppUnderTest) {
  await a.page.getByRole('button', { name: /Logbook v/ }).click();
  return a.page.getByRole('dialog').filter({ hasText: 'Zoom' });
}

/** Types into the prompt with the keyboard alone, as a user would once it has opened. */
async function answerAdminPrompt(a: AppUnderTest, text: string) {
  const prompt = a.page.getByRole('dialog', { name: 'Mot de passe admin' });
  await prompt.waitFor();
  // A closing dialog hands its focus back as it leaves the page: once none is left, the prompt must hold it.
  await a.page.waitForFunction(
    () => !document.querySelector('[role="dialog"][data-state="closed"], [role="alertdialog"][data-state="closed"]'),
    undefined,
    { timeout: 10_000 },
  );
  expect(await a.page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.type)).toBe('password');
  await a.page.keyboard.type(text);
  await a.page.keyboard.press('Enter');
}

describe('bottom bar', () => {
  it('shows the product button with the version and switches pages; "Gestion" needs the password', async () => {
    const a = await openClub();
    const { page } = a;
    await page.getByText('Logbook v1.16.1').waitFor({ state: 'visible' });
    const current = (name: string) => page.getByRole('button', { name, exact: true }).getAttribute('aria-current');
    expect(await current('Boathouse')).toBe('page');

    await page.getByRole('button', { name: 'Logbook', exact: true }).click();
    expect(await current('Logbook')).toBe('page');

    await page.getByRole('button', { name: 'Gestion' }).click();
    await answerAdminPrompt(a, 'faux');
    await page.getByText('Mot de passe incorrect').waitFor();
    expect(await current('Logbook')).toBe('page');

    await page.getByRole('button', { name: 'Gestion' }).click();
    await answerAdminPrompt(a, PASSWORD);
    await expect.poll(() => current('Gestion')).toBe('page');
  });
});

describe('start', () => {
  // Each page's code loads apart; a start past the first run must still draw its page in the very first paint.
  it('past the first run, draws the bottom bar and the boathouse page in the first content of the root', async () => {
    const a = await openClub();
    await a.context.addInitScript(() => {
      const seen: string[] = [];
      (window as unknown as { rootTexts: string[] }).rootTexts = seen;
      new MutationObserver(() => {
        const text = document.getElementById('root')?.textContent ?? '';
        if (text && seen[seen.length - 1] !== text) seen.push(text);
      }).observe(document, { childList: true, subtree: true, characterData: true });
    });
    await a.reload();
    await a.page.getByRole('button', { name: 'Boathouse' }).waitFor();
    await a.page.getByText('Skiff').first().waitFor();
    const texts = await a.page.evaluate(() => (window as unknown as { rootTexts: string[] }).rootTexts);
    expect(texts[0]).toContain('Gestion');
    expect(texts[0]).toContain('Skiff');
    expect(texts.join('\n')).not.toMatch(/Chargement|Configurez votre application/);
  });

  it('on the first run, loads no page before the club is set up, then shows the boathouse page', async () => {
    app = await openApp();
    const scripts: string[] = [];
    app.page.on('request', (r) => r.resourceType() === 'script' && scripts.push(r.url()));
    const { page } = app;
    await page.getByRole('heading', { name: 'Configurez votre application' }).waitFor();
    expect(scripts.filter((url) => /page-[\w-]+\.js$/.test(url))).toEqual([]);
    await page.getByLabel('Mot de passe').fill(PASSWORD);
    await page.getByLabel('Bateaux').fill('Skiff');
    await page.getByLabel('Rameurs').fill('Alice');
    await page.getByRole('button', { name: /Valider les informations/ }).click();
    await page.getByRole('button', { name: 'Boathouse' }).waitFor();
    await page.getByText('Skiff').first().waitFor();
  });
});

describe('toasts', () => {
  // Sonner's light palette of each kind, as the engine resolves it.
  const resolved = (a: AppUnderTest, colour: string) =>
    a.page.evaluate((c) => {
      const probe = document.createElement('div');
      probe.style.color = c;
      document.body.append(probe);
      const value = getComputedStyle(probe).color;
      probe.remove();
      return value;
    }, colour);
  const coloursOf = (a: AppUnderTest, text: string) =>
    a.page
      .locator('[data-sonner-toast]', { hasText: text })
      .evaluate((toast) => [getComputedStyle(toast).backgroundColor, getComputedStyle(toast).color]);

  it('draws an error and a success toast each in the colours of its kind', async () => {
    const a = await openClub();
    const { page } = a;
    await page.getByRole('button', { name: 'Gestion' }).click();
    await answerAdminPrompt(a, 'faux');
    await page.getByText('Mot de passe incorrect').waitFor();
    expect(await coloursOf(a, 'Mot de passe incorrect')).toEqual([
      await resolved(a, 'hsl(359, 100%, 97%)'),
      await resolved(a, 'hsl(360, 100%, 45%)'),
    ]);

    await page.getByRole('button', { name: 'Gestion' }).click();
    await answerAdminPrompt(a, PASSWORD);
    await page
      .getByRole('navigation', { name: 'Onglets de gestion' })
      .getByRole('button', { name: 'Parcours', exact: true })
      .click();
    await page.getByRole('button', { name: 'Ajouter un parcours' }).click();
    const routePrompt = page.getByRole('dialog', { name: 'Nom du parcours' });
    await routePrompt.locator('input').fill('Lac');
    await routePrompt.getByRole('button', { name: 'Soumettre' }).click();
    await page.getByText('Le parcours a été ajouté').waitFor();
    expect(await coloursOf(a, 'Le parcours a été ajouté')).toEqual([
      await resolved(a, 'hsl(143, 85%, 96%)'),
      await resolved(a, 'hsl(140, 100%, 27%)'),
    ]);
  });
});

describe('zoom', () => {
  it('changes the root font size and is kept across a reload', async () => {
    const a = await openClub();
    const menu = await openProductMenu(a);
    await menu.getByText('Zoom 100%').waitFor();
    await menu.getByRole('button', { name: 'Agrandir le zoom' }).click();
    await menu.getByRole('button', { name: 'Agrandir le zoom' }).click();
    await menu.getByText('Zoom 113%').waitFor();
    expect(await rootFontSize(a)).toEqual({ property: '18px', computed: '18px', stored: '18px' });

    await a.reload();
    await a.page.getByRole('button', { name: 'Boathouse' }).waitFor();
    await expect.poll(async () => (await rootFontSize(a)).computed).toBe('18px');
    await (await openProductMenu(a)).getByText('Zoom 113%').waitFor();
  });

  it('keeps "Fermer l\'application" on one line in the product menu at 1024×600 and 125 %', async () => {
    app = await openApp({ storage: clubStorage({ zoomLevel: '20px' }), viewport: { width: 1024, height: 600 } });
    await app.page.getByRole('button', { name: 'Boathouse' }).waitFor();
    const menu = await openProductMenu(app);
    await menu.getByText('Zoom 125%').waitFor();
    const button = menu.getByRole('button', { name: "Fermer l'application" });
    const lines = await button.evaluate((el) => {
      // The text's own line boxes, without the icon's.
      const text = [...el.childNodes].find((node) => node.nodeType === Node.TEXT_NODE && node.textContent?.trim())!;
      const range = document.createRange();
      range.selectNodeContents(text);
      return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
    });
    expect(lines).toBe(1);
    // On one line within the menu's width, not cut off.
    expect(await button.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
  });

  it('brings a stored size below the floor back up to 8px, and stops there', async () => {
    const a = await openClub({ zoomLevel: '0px' });
    await expect.poll(async () => (await rootFontSize(a)).computed).toBe('8px');
    expect((await rootFontSize(a)).stored).toBe('8px');
    const menu = await openProductMenu(a);
    await menu.getByText('Zoom 50%').waitFor();
    await menu.getByRole('button', { name: 'Réduire le zoom' }).click();
    await menu.getByText('Zoom 50%').waitFor();
    expect((await rootFontSize(a)).computed).toBe('8px');
  });
});

describe('leaving the application', () => {
  async function askToLeave(a: AppUnderTest) {
    await openProductMenu(a);
    await a.page.getByRole('button', { name: "Fermer l'application" }).click();
    const confirmation = a.page.getByRole('alertdialog', { name: "Fermer l'application ?" });
    await confirmation.getByRole('button', { name: "Fermer l'application" }).click();
  }

  it('with a wrong password shows the toast and keeps the window', async () => {
    const a = await openClub();
    await askToLeave(a);
    await answerAdminPrompt(a, 'faux');
    await a.page.getByText('Mot de passe incorrect').waitFor();
    expect(a.host.output()).not.toContain('window closed');
    await a.page.getByRole('button', { name: 'Boathouse' }).waitFor({ state: 'visible' });
    expect(a.host.output()).not.toContain('window closed');
  });

  it('with the right password closes the window through the host, which exits with 0', async () => {
    const a = await openClub();
    await askToLeave(a);
    await answerAdminPrompt(a, PASSWORD);
    await a.host.waitForOutput('window closed');
    await expect(a.host.exited).resolves.toBe(0);
  });
});

describe('the administrator prompt owns the keyboard', () => {
  const prompt = (a: AppUnderTest) => a.page.getByRole('dialog', { name: 'Mot de passe admin' });
  const focusedIsPassword = (a: AppUnderTest) =>
    a.page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.type === 'password');

  it('from the comment of the open start dialog: what is typed answers the prompt, and the dialog keeps its values', async () => {
    const a = await openClub();
    const { page } = a;
    await page.getByRole('button', { name: /^Skiff/ }).click();
    const start = page.getByRole('dialog', { name: 'Commencer une sortie' });
    const comment = start.getByLabel('Commentaire');
    await comment.click();
    await page.keyboard.type('vent fort');
    await page.keyboard.press('Control+z');
    await prompt(a).waitFor();
    // Straight on, as a user types once the prompt shows: Escape must not close the dialog below either.
    await page.keyboard.type('faux');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Enter');

    await page.getByText('Mot de passe incorrect').waitFor();
    await prompt(a).waitFor({ state: 'detached' });
    await start.waitFor();
    // The key's own undo may take back some of the typing; the password never lands in the field.
    const kept = await comment.inputValue();
    expect(kept).toBe('vent fort'.slice(0, kept.length));
    await expect.poll(() => comment.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem('sessions'))).not.toContain('faux');
  });

  it('from the boat search: the prompt keeps the focus and the right password opens the management page', async () => {
    const a = await openClub();
    const { page } = a;
    const search = page
      .getByRole('region', { name: 'Bateaux disponibles', exact: true })
      .getByPlaceholder('Rechercher un bateau...');
    await search.click();
    await page.keyboard.type('Sk');
    await page.keyboard.press('Control+z');
    await prompt(a).waitFor();
    await expect.poll(() => focusedIsPassword(a)).toBe(true);
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByRole('button', { name: 'Gestion' }).getAttribute('aria-current')).toBe('page');
  });

  it('opens nothing on the first-run page, where no password is stored yet', async () => {
    app = await openApp();
    const { page } = app;
    const password = page.getByLabel('Mot de passe', { exact: true });
    await password.click();
    await page.keyboard.type('abc');
    await page.keyboard.press('Control+z');
    await page.keyboard.type('d');
    // The key still undoes the typing where the focus is, and the next key lands there too.
    await expect.poll(() => password.inputValue()).toMatch(/d$/);
    expect(await prompt(app).count()).toBe(0);
  });
});
