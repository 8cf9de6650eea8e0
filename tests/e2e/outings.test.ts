// Taking a boat out and bringing it back, end to end: the boathouse page in Chromium
// against the loopback test host, with the finished session read back from the real SQLite logbook.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { envelope, hostPaths, openApp, queryMainDb, underBlur, type AppUnderTest } from './harness';

const rowers = [
  { id: 'rower-alice', name: 'Alice', category: 'Senior', type: 'competitor' },
  { id: 'rower-bob', name: 'Bob', category: 'J14', type: 'recreational' },
];
const boats = [
  { id: 'boat-skiff', name: 'Skiff', isInMaintenance: false, type: 'ONE_ROWER_COXLESS' },
  { id: 'boat-double', name: 'Double', isInMaintenance: false, type: 'TWO_ROWERS_COXLESS' },
];
const routes = [{ id: 'route-lac', name: 'Tour du lac' }];

// An onboarded club always has an administrator password; these tests never ask for it.
const clubDigest = createHash('sha256').update('rame2024', 'utf8').digest('hex');
const baseStorage = (extra: Record<string, string> = {}) => ({
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({ clubOverview: { club: { password: clubDigest }, boats, routes, rowers }, coachNote: '' }),
  ...extra,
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

async function chooseRower(page: Page, typed: string, label: string) {
  const dialog = page.getByRole('dialog', { name: 'Commencer une sortie' });
  await dialog.getByLabel('Rameurs').fill(typed);
  await dialog.locator('[id*="-option-"]', { hasText: label }).click();
}

async function endSession(
  page: Page,
  boatName: string,
  fill: (dialog: ReturnType<Page['getByRole']>) => Promise<void>,
) {
  await onWater(page)
    .getByRole('button', { name: new RegExp(`^${boatName}`) })
    .click();
  const dialog = page.getByRole('dialog', { name: 'Terminer une sortie' });
  await fill(dialog);
  await dialog.getByRole('button', { name: 'Terminer la sortie' }).click();
  return dialog;
}

const storedState = (page: Page, key: string) =>
  page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? 'null')?.state, key);

const onTheWater = (id: string, boat: (typeof boats)[number], rower: (typeof rowers)[number]) => ({
  id,
  rowers: [rower],
  route: null,
  boat: { id: boat.id, name: boat.name },
  startDateTime: '2024-03-17T07:00:00.000Z',
  comment: '',
  endDateTime: null,
});

/** Skiff and Double on the water; Skiff is then ended, which opens and migrates the logbook. */
async function openWithTwoOnTheWater(): Promise<Page> {
  app = await openApp({
    now,
    storage: baseStorage({
      sessions: envelope({
        session: [onTheWater('session-first', boats[0], rowers[0]), onTheWater('session-second', boats[1], rowers[1])],
      }),
    }),
  });
  const { page } = app;
  await endSession(page, 'Skiff', (dialog) => dialog.getByRole('button', { name: 'Maintenant !' }).click());
  await page.getByText('La fin de la sortie a bien été enregistrée').waitFor();
  expect(queryMainDb(app.host.dataDir, 'select id from session')).toEqual([{ id: 'session-first' }]);
  return page;
}

describe('outings', () => {
  it('starts a session through an override, ends it with an incident and writes it to the logbook', async () => {
    app = await openApp({ now, storage: baseStorage() });
    const { page } = app;

    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    const start = page.getByRole('dialog', { name: 'Commencer une sortie' });
    await expect.poll(() => start.getByLabel('Date et heure du début').inputValue()).toBe('2024-03-17T09:05');
    await start.getByLabel('Parcours').selectOption('route-lac');
    await chooseRower(page, 'ali', 'Alice (Senior - Compétiteur)');
    await chooseRower(page, 'bob', 'Bob (J14 - Loisir)');
    await start.getByLabel('Durée estimée').selectOption('90');
    await start.getByLabel('Commentaire').fill('vent de face');
    await start.getByRole('button', { name: 'Commencer la sortie' }).click();

    const overlay = page.getByRole('alertdialog', { name: 'Vérification de la sortie' });
    await overlay.getByText('Le bateau "Skiff" nécessite', { exact: false }).waitFor();
    await overlay.getByRole('button', { name: 'Commencer la sortie' }).click();

    const row = onWater(page).getByRole('button', { name: /^Skiff/ });
    await row.waitFor();
    expect(await row.textContent()).toContain('Direction "Tour du lac" - Retour prévu à 10:35');
    const [session] = (await storedState(page, 'sessions')).session;

    const end = await endSession(page, 'Skiff', async (dialog) => {
      await dialog.getByLabel('Date et heure de la fin').fill('2024-03-17T10:20');
      await dialog.getByLabel('Commentaire').fill('retour calme');
      await dialog.getByLabel('Il y a eu un incident pendant cette sortie').check();
      await dialog.getByPlaceholder("Décrivez l'incident qui a eu lieu...").fill('Dérive abîmée');
    });
    await page.getByText('La fin de la sortie a bien été enregistrée').waitFor();
    await end.waitFor({ state: 'detached' });
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .waitFor();

    const [incident] = (await storedState(page, 'incidents')).incidents;
    expect(incident).toEqual({
      id: expect.stringMatching(/^incident-/),
      message: 'Dérive abîmée',
      sessionId: session.id,
      datetime: '2024-03-17T09:20:00.000Z',
      boatId: 'boat-skiff',
    });
    expect((await storedState(page, 'sessions')).session).toEqual([]);

    const dataDir = app.host.dataDir;
    expect(queryMainDb(dataDir, 'select * from session')).toEqual([
      {
        id: session.id,
        boat_id: 'boat-skiff',
        start_date_time: '2024-03-17T09:05',
        estimated_end_date_time: '2024-03-17T10:35',
        route_id: 'route-lac',
        end_date_time: '2024-03-17T10:20',
        incident_id: incident.id,
        comment: 'retour calme',
      },
    ]);
    expect(queryMainDb(dataDir, 'select session_id, rower_id from session_rowers order by rower_id')).toEqual([
      { session_id: session.id, rower_id: 'rower-alice' },
      { session_id: session.id, rower_id: 'rower-bob' },
    ]);
  });

  it('closes an end dialog opened again once the first end of its session is saved', async () => {
    app = await openApp({
      now,
      storage: baseStorage({ sessions: envelope({ session: [onTheWater('session-first', boats[0], rowers[0])] }) }),
    });
    const { page } = app;
    // The first end's logbook write is held while the user goes to Gestion and back and opens the boat again.
    let held = false;
    let release: () => void = () => undefined;
    const released = new Promise<void>((resolve) => (release = resolve));
    await page.route(/ipc\.localhost/, async (route) => {
      if (!held && /insert into\W+session\W/i.test(route.request().postData() ?? '')) {
        held = true;
        await released;
      }
      await route.continue();
    });
    await endSession(page, 'Skiff', (dialog) => dialog.getByRole('button', { name: 'Maintenant !' }).click());
    await expect.poll(() => held).toBe(true);

    await page.keyboard.press('Control+z');
    const prompt = page.getByRole('dialog', { name: 'Mot de passe admin' });
    await prompt.locator('input').fill('rame2024');
    await prompt.getByRole('button', { name: 'Soumettre' }).click();
    await page.getByRole('navigation', { name: 'Onglets de gestion' }).waitFor();
    await page.getByRole('button', { name: 'Boathouse', exact: true }).click();
    await onWater(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    const again = page.getByRole('dialog', { name: 'Terminer une sortie' });
    await again.waitFor();

    release();
    await again.waitFor({ state: 'detached' });
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .waitFor();
    expect(await page.getByText('Une erreur est survenue lors de la sauvegarde de la sortie').count()).toBe(0);
    expect(queryMainDb(app.host.dataDir, 'select id from session')).toEqual([{ id: 'session-first' }]);
  });

  it('keeps a session on the water with an error toast when the logbook refuses it', async () => {
    const page = await openWithTwoOnTheWater();

    execFileSync('sqlite3', [hostPaths(app!.host.dataDir).mainDb, 'drop table session']);

    const dialog = await endSession(page, 'Double', async (d) => {
      await d.getByLabel('Date et heure de la fin').fill('2024-03-17T09:00');
      await d.getByLabel('Il y a eu un incident pendant cette sortie').check();
    });
    await page.getByText('Une erreur est survenue lors de la sauvegarde de la sortie').waitFor();
    expect(await dialog.getByLabel('Date et heure de la fin').inputValue()).toBe('2024-03-17T09:00');
    expect(await dialog.getByRole('button', { name: 'Terminer la sortie' }).isEnabled()).toBe(true);

    await dialog.getByRole('button', { name: 'Annuler' }).click();
    await onWater(page)
      .getByRole('button', { name: /^Double/ })
      .waitFor();
    expect((await storedState(page, 'sessions')).session.map((s: { id: string }) => s.id)).toEqual(['session-second']);
    expect((await storedState(page, 'incidents')).incidents).toEqual([]);
  });

  it('ends a session whose row an earlier end already wrote: the boat comes back, the logbook holds one row', async () => {
    const page = await openWithTwoOnTheWater();
    // The row is in, but the answer never reached the page, which still has the boat on the water.
    execFileSync('sqlite3', [
      hostPaths(app!.host.dataDir).mainDb,
      "insert into session (id, boat_id, start_date_time, end_date_time) values ('session-second', 'boat-double', '2024-03-17T08:00', '2024-03-17T08:30')",
    ]);
    await endSession(page, 'Double', (d) => d.getByLabel('Date et heure de la fin').fill('2024-03-17T09:00'));
    await page.getByText('La fin de la sortie a bien été enregistrée').waitFor();
    await available(page)
      .getByRole('button', { name: /^Double/ })
      .waitFor();
    expect((await storedState(page, 'sessions')).session).toEqual([]);
    expect(queryMainDb(app!.host.dataDir, "select end_date_time from session where id = 'session-second'")).toEqual([
      { end_date_time: '2024-03-17T09:00' },
    ]);
    expect(
      queryMainDb(app!.host.dataDir, "select rower_id from session_rowers where session_id = 'session-second'"),
    ).toEqual([{ rower_id: 'rower-bob' }]);
  });
});

describe('local storage full', () => {
  it('refuses a start in French, and the boat stays available, also after a restart', async () => {
    app = await openApp({ now, storage: baseStorage() });
    const { page } = app;
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    const start = page.getByRole('dialog', { name: 'Commencer une sortie' });
    await chooseRower(page, 'ali', 'Alice (Senior - Compétiteur)');
    // Filled to the last byte the engine allows: the next write of the sessions in progress is refused.
    const filled = await page.evaluate(() => {
      let size = 1 << 20;
      let count = 0;
      while (size >= 1) {
        try {
          localStorage.setItem(`filler-${count}`, 'x'.repeat(size));
          count += 1;
        } catch {
          size = Math.floor(size / 2);
        }
      }
      return count;
    });
    expect(filled).toBeGreaterThan(0);
    await start.getByRole('button', { name: 'Commencer la sortie' }).click();
    await start
      .getByText(
        "La sortie n'a pas pu être enregistrée : l'espace de stockage de l'application est plein ou inaccessible. Le bateau reste disponible.",
      )
      .waitFor();
    expect(await page.getByText(/quota/i).count()).toBe(0);
    await start.getByRole('button', { name: 'Annuler' }).click();
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .waitFor();
    expect(
      await onWater(page)
        .getByRole('button', { name: /^Skiff/ })
        .count(),
    ).toBe(0);
    expect((await storedState(page, 'sessions')).session).toEqual([]);

    await page.evaluate(() =>
      Object.keys(localStorage)
        .filter((k) => k.startsWith('filler-'))
        .forEach((k) => localStorage.removeItem(k)),
    );
    await app.reload();
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .waitFor();
    expect((await storedState(page, 'sessions')).session).toEqual([]);
  });
});

describe('damaged stored data', () => {
  it('draws the Boathouse, shows a boat of an unknown type as typeless, and ends a session whose start is not a date', async () => {
    const four = { id: 'boat-four', name: 'Quatre', isInMaintenance: false, type: 'FOUR_ROWERS' };
    const damaged = {
      ...onTheWater('session-damaged', four, rowers[0]),
      rowers: [null, rowers[0]],
      startDateTime: 'pas une date',
      estimatedEndDateTime: 'bientôt',
    };
    app = await openApp({
      now,
      storage: {
        ...baseStorage({ sessions: envelope({ session: [damaged] }) }),
        clubOverview: envelope({
          clubOverview: {
            club: { password: clubDigest },
            boats: [...boats, { id: 'boat-null', name: null }, four],
            routes,
            rowers: [...rowers, { id: 'rower-42', name: 42 }],
          },
          coachNote: '',
        }),
      },
    });
    const { page } = app;
    const row = onWater(page).getByRole('button', { name: /^Quatre/ });
    await row.waitFor();
    expect(await row.textContent()).toContain('Alice');
    expect(await page.getByText("Une erreur est survenue : cet écran n'a pas pu s'afficher.").count()).toBe(0);

    await endSession(page, 'Quatre', (dialog) => dialog.getByLabel('Date et heure de la fin').fill('2024-03-17T09:00'));
    await page.getByText('La fin de la sortie a bien été enregistrée').waitFor();
    await page
      .getByRole('group', { name: 'Autre / Non classé' })
      .getByRole('button', { name: /^Quatre/ })
      .waitFor();
    expect(queryMainDb(app.host.dataDir, 'select id, start_date_time, end_date_time from session')).toEqual([
      { id: 'session-damaged', start_date_time: 'NOT_FOUND', end_date_time: '2024-03-17T09:00' },
    ]);
    expect(queryMainDb(app.host.dataDir, 'select rower_id from session_rowers')).toEqual([{ rower_id: 'rower-alice' }]);
  });
});

describe('at 1024×600 and 125 % zoom', () => {
  const openSmall = (extra: Record<string, string> = {}) =>
    openApp({ now, viewport: { width: 1024, height: 600 }, storage: baseStorage({ zoomLevel: '20px', ...extra }) });

  /** What a press at the middle of the element lands on: the element itself, a check's overlay, or something else. */
  const pressLandsOn = (locator: ReturnType<Page['locator']>) =>
    locator.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const top = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      if (top && el.contains(top)) return 'itself';
      return top?.closest('[role="alertdialog"]') ? 'overlay' : 'other';
    });

  it('covers the whole scrolled start dialog with a pending check, whose own buttons stay in view', async () => {
    app = await openSmall();
    const { page } = app;
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    await chooseRower(page, 'ali', 'Alice (Senior - Compétiteur)');
    await chooseRower(page, 'bob', 'Bob (J14 - Loisir)');
    const form = page.getByRole('form', { name: 'Commencer une sortie' });
    const submit = form.getByRole('button', { name: 'Commencer la sortie' });
    await submit.click();
    const overlay = page.getByRole('alertdialog', { name: 'Vérification de la sortie' });
    await overlay.waitFor();

    const panel = page.getByRole('dialog', { name: 'Commencer une sortie' });
    expect(await panel.evaluate((el) => el.scrollHeight > el.clientHeight && el.scrollTop > 0)).toBe(true);
    expect(await pressLandsOn(submit)).toBe('overlay');
    expect(await pressLandsOn(form.getByRole('button', { name: 'Annuler' }))).toBe('overlay');
    for (const name of ['Corriger les informations', 'Commencer la sortie']) {
      expect(await pressLandsOn(overlay.getByRole('button', { name }))).toBe('itself');
    }

    // The dialog blurs the Boathouse under it, and the check's overlay the panel's header and form, not itself.
    const heading = panel.getByRole('heading', { name: 'Commencer une sortie' });
    // Hidden from the accessibility tree under the dialog, so found by its place.
    const boathouse = page.locator('#root main');
    expect(await underBlur(heading)).toBe(true);
    expect(await underBlur(submit)).toBe(true);
    expect(await underBlur(boathouse)).toBe(true);
    expect(await underBlur(overlay.getByRole('button', { name: 'Corriger les informations' }))).toBe(false);

    await overlay.getByRole('button', { name: 'Corriger les informations' }).click();
    await overlay.waitFor({ state: 'detached' });
    await expect.poll(() => underBlur(heading), { timeout: 10_000 }).toBe(false);
    expect(await underBlur(submit)).toBe(false);
    expect(await underBlur(boathouse)).toBe(true);
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });
    await expect.poll(() => underBlur(boathouse), { timeout: 10_000 }).toBe(false);
  });

  it('draws one focus box around the rowers select, none around its inner input', async () => {
    app = await openSmall();
    const { page } = app;
    await available(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    const input = page.getByRole('dialog', { name: 'Commencer une sortie' }).getByLabel('Rameurs');
    await input.focus();
    expect(await input.evaluate((el) => [getComputedStyle(el).boxShadow, getComputedStyle(el).outlineStyle])).toEqual([
      'none',
      'none',
    ]);
  });

  it('gives every element of the end dialog its own id, the incident box ticked', async () => {
    app = await openSmall({ sessions: envelope({ session: [onTheWater('session-first', boats[0], rowers[0])] }) });
    const { page } = app;
    await onWater(page)
      .getByRole('button', { name: /^Skiff/ })
      .click();
    const dialog = page.getByRole('dialog', { name: 'Terminer une sortie' });
    await dialog.getByLabel('Il y a eu un incident pendant cette sortie').check();
    await dialog.getByPlaceholder("Décrivez l'incident qui a eu lieu...").waitFor();
    const repeated = await page.evaluate(() => {
      const ids = [...document.querySelectorAll('[id]')].map((el) => el.id);
      return ids.filter((id, i) => ids.indexOf(id) !== i);
    });
    expect(repeated).toEqual([]);
  });
});
