// The first run end to end: Chromium against the loopback test host, with the logbook read back from its SQLite file.
// Covers setting up a real club, and the demonstration up to its alert and its sessions in the logbook.
import { afterEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openApp, queryMainDb, type AppUnderTest } from './harness';

let app: AppUnderTest | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const stored = (page: Page, key: string) =>
  page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? 'null')?.state, key);
const demoButton = (page: Page) => page.getByRole('button', { name: /Lancer l'application en mode démo/ });
const bottomBar = (page: Page) => page.getByRole('button', { name: 'Boathouse', exact: true });

/** Sessions the demo makes for the local days from 1 January 2024 through `lastDay`: 38 on Wed/Sat, 11 otherwise. */
function expectedDemoSessions(lastDay: Date): number {
  let count = 0;
  for (const day = new Date(2024, 0, 1); day <= lastDay; day.setDate(day.getDate() + 1))
    count += day.getDay() === 3 || day.getDay() === 6 ? 38 : 11;
  return count;
}

describe('first run', () => {
  it('sets up a club from the form and opens on the boathouse, also after a restart', async () => {
    app = await openApp();
    const { page } = app;
    await expect.poll(() => page.getByRole('heading', { name: 'Configurez votre application' }).isVisible()).toBe(true);
    expect(await bottomBar(page).count()).toBe(0);

    await page.getByLabel('Mot de passe').fill('secret');
    await page.getByLabel('Bateaux').fill('100 Swift\n\n  101 Hudson  \n');
    await page.getByLabel('Parcours (facultatif)').fill('Tour du lac');
    await page.getByLabel('Rameurs').fill('Ann\nBob\n');
    await page.getByRole('button', { name: /Valider les informations/ }).click();

    await expect.poll(() => bottomBar(page).isVisible()).toBe(true);
    // The boathouse page's code loads on its first showing, so its boats can come a moment after the bar.
    await expect.poll(() => page.getByText('100 Swift').first().isVisible()).toBe(true);
    const club = (await stored(page, 'clubOverview')).clubOverview;
    expect(club.boats.map((b: { name: string }) => b.name)).toEqual(['100 Swift', '101 Hudson']);
    expect(club.rowers.map((r: { name: string }) => r.name)).toEqual(['Ann', 'Bob']);
    expect(club.routes.map((r: { name: string }) => r.name)).toEqual(['Tour du lac']);
    expect(club.club.password).toMatch(/^[0-9a-f]{64}$/);
    expect(await stored(page, 'onboarding-storage')).toEqual({ isOnboarded: true });

    await app.reload();
    await expect.poll(() => bottomBar(page).isVisible()).toBe(true);
    expect(await page.getByRole('heading', { name: 'Configurez votre application' }).count()).toBe(0);
  });

  it.each([
    ['a club store that is not JSON', '{"state":{"clubOverview":', true],
    [
      'a club without a password',
      JSON.stringify({ state: { clubOverview: { boats: [], routes: [], rowers: [] } }, version: 0 }),
      false,
    ],
  ])(
    'opens the first run for an onboarded flag over %s; an unreadable text is kept aside',
    async (_case, club, unreadable) => {
      app = await openApp({
        storage: { 'onboarding-storage': '{"state":{"isOnboarded":"true"},"version":0}', clubOverview: club },
      });
      const { page } = app;
      await expect
        .poll(() => page.getByRole('heading', { name: 'Configurez votre application' }).isVisible())
        .toBe(true);
      expect(await bottomBar(page).count()).toBe(0);
      expect(await page.evaluate(() => localStorage.getItem('clubOverview:unreadable'))).toBe(unreadable ? club : null);
      await page.getByLabel('Mot de passe').fill('secret');
      await page.getByLabel('Bateaux').fill('100 Swift');
      await page.getByLabel('Rameurs').fill('Ann');
      await page.getByRole('button', { name: /Valider les informations/ }).click();
      await expect.poll(() => bottomBar(page).isVisible()).toBe(true);
      expect((await stored(page, 'clubOverview')).clubOverview.club.password).toMatch(/^[0-9a-f]{64}$/);
    },
  );

  it('refuses a form whose boats are only blank lines, keeping the first-run page', async () => {
    app = await openApp();
    const { page } = app;
    await page.getByLabel('Mot de passe').fill('secret');
    await page.getByLabel('Bateaux').fill('\n   \n');
    await page.getByLabel('Rameurs').fill('Ann');
    await page.getByRole('button', { name: /Valider les informations/ }).click();
    await expect.poll(() => page.getByText('Entrez au moins un bateau.').isVisible()).toBe(true);
    expect(await stored(page, 'onboarding-storage')).toEqual({ isOnboarded: false });
  });
});

/** The number of sessions, or -1 while the host holds the file locked for a write. */
function sessionCount(dataDir: string): number {
  try {
    return queryMainDb<{ count: number }>(dataDir, 'select count(*) as count from session')[0]?.count ?? 0;
  } catch {
    return -1;
  }
}

describe('demonstration', () => {
  it('paints its busy look before it draws anything', async () => {
    app = await openApp({ now: new Date('2024-02-15T11:00:00.000Z') });
    const { page } = app;
    await demoButton(page).waitFor();
    // The demo's first random draw marks the start of the generation (the test clock fakes performance marks).
    await page.evaluate(() => {
      const seen: { busy?: number; frames: number[]; drawn?: number } = { frames: [] };
      (window as unknown as { seen: typeof seen }).seen = seen;
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('mode démo'))!;
      new MutationObserver(() => {
        if (button.disabled) seen.busy ??= performance.now();
      }).observe(button, { attributes: true });
      const frame = () => {
        seen.frames.push(performance.now());
        if (seen.drawn === undefined) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      const random = Math.random;
      Math.random = () => {
        seen.drawn ??= performance.now();
        return random();
      };
    });
    await demoButton(page).click();
    type Seen = { busy?: number; frames: number[]; drawn?: number };
    const seen = () => page.evaluate(() => (window as unknown as { seen: Seen }).seen);
    await expect.poll(async () => (await seen()).drawn !== undefined).toBe(true);
    const { busy, frames, drawn } = await seen();
    expect(busy).toBeDefined();
    // A task queued after an animation frame runs once that frame is painted: the busy button was on screen first.
    expect(frames.some((at) => at >= busy! && at <= drawn!)).toBe(true);
  });

  it('fills a month and a half, shows the password, and its sessions are in the logbook', async () => {
    const now = new Date('2024-02-15T11:00:00.000Z');
    app = await openApp({ now });
    const { page, host } = app;
    await demoButton(page).click();

    const alert = page.getByText('Le mot de passe admin du mode démo est "kemby"');
    await expect.poll(() => alert.isVisible(), { timeout: 30_000 }).toBe(true);
    await expect.poll(() => bottomBar(page).isVisible()).toBe(true);
    // The alert holds the focus on its "OK": Enter answers it.
    const ok = alert.locator('xpath=..').getByRole('button', { name: 'OK', exact: true });
    await expect.poll(() => ok.evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.press('Enter');
    await expect.poll(() => alert.count()).toBe(0);

    const expected = expectedDemoSessions(new Date(2024, 1, 15));
    const [{ count }] = queryMainDb<{ count: number }>(host.dataDir, 'select count(*) as count from session');
    expect(count).toBe(expected);
    const [{ crews }] = queryMainDb<{ crews: number }>(
      host.dataDir,
      'select count(distinct session_id) as crews from session_rowers',
    );
    expect(crews).toBe(expected);
    const [first] = queryMainDb<{ start: string; last: string }>(
      host.dataDir,
      'select min(start_date_time) as start, max(start_date_time) as last from session',
    );
    expect(first.start.slice(0, 10)).toBe('2024-01-01');
    expect(first.last.slice(0, 10)).toBe('2024-02-15');
    expect(first.start).toMatch(/^\d{4}-\d\d-\d\dT\d\d:00$/);

    const club = (await stored(page, 'clubOverview')).clubOverview;
    expect([club.boats.length, club.rowers.length, club.routes.length]).toEqual([38, 100, 3]);
    expect(JSON.stringify(club)).not.toContain('kemby');

    // The demo password is the administrator's now.
    await page.keyboard.press('Control+z');
    const prompt = page.getByRole('dialog', { name: 'Mot de passe admin' });
    await prompt.locator('input').fill('kemby');
    await prompt.getByRole('button', { name: 'Soumettre' }).click();
    await expect.poll(() => page.getByRole('dialog', { name: 'Mot de passe admin' }).count()).toBe(0);
    expect(await page.getByText('Mot de passe incorrect').count()).toBe(0);
  });

  // About half a minute: 569 chunks, each two host commands.
  it('saves the whole year, 6,823 sessions, when 2024 is past', async () => {
    app = await openApp({ now: new Date('2025-03-01T12:00:00.000Z') });
    const { page, host } = app;
    await demoButton(page).click();
    await expect
      .poll(() => page.getByText('Le mot de passe admin du mode démo est "kemby"').isVisible(), {
        timeout: 190_000,
        interval: 1_000,
      })
      .toBe(true);
    const [{ count, last }] = queryMainDb<{ count: number; last: string }>(
      host.dataDir,
      'select count(*) as count, max(start_date_time) as last from session',
    );
    expect(count).toBe(6823);
    expect(last.slice(0, 10)).toBe('2024-12-30');
  }, 200_000);
});

describe('an interrupted demonstration', () => {
  // Reloading while the demo saves its year, as a closed window would, then starting the first run again.
  it.each([
    [
      'the form sets up a club whose logbook is empty',
      async (page: Page) => {
        await page.getByLabel('Mot de passe').fill('secret');
        await page.getByLabel('Bateaux').fill('100 Swift');
        await page.getByLabel('Rameurs').fill('Ann');
        await page.getByRole('button', { name: /Valider les informations/ }).click();
        await expect.poll(() => bottomBar(page).isVisible()).toBe(true);
        return 0;
      },
    ],
    [
      'a new demonstration holds only its own sessions',
      async (page: Page) => {
        await demoButton(page).click();
        await expect
          .poll(() => page.getByText('Le mot de passe admin du mode démo est "kemby"').isVisible(), { timeout: 30_000 })
          .toBe(true);
        return expectedDemoSessions(new Date(2024, 1, 15));
      },
    ],
  ])('leaves nothing behind: %s', async (_case, startAgain) => {
    app = await openApp({ now: new Date('2024-02-15T11:00:00.000Z') });
    const { page, host } = app;
    await demoButton(page).click();
    await expect.poll(() => sessionCount(host.dataDir) > 0).toBe(true);
    // The mark is in main.db beside the sessions; killed in its first seconds, the window may never have written
    // local storage to disk, so its copy is taken away before the restart.
    const demoBoats = (await stored(page, 'clubOverview')).clubOverview.boats.map((b: { id: string }) => b.id).sort();
    expect(
      queryMainDb<{ boat_id: string }>(host.dataDir, 'select boat_id from demo_run order by boat_id').map(
        (r) => r.boat_id,
      ),
    ).toEqual(demoBoats);
    await page.evaluate(() => localStorage.removeItem('demo-run'));
    await app.reload();
    await expect.poll(() => page.getByRole('heading', { name: 'Configurez votre application' }).isVisible()).toBe(true);
    expect(sessionCount(host.dataDir)).toBeLessThan(expectedDemoSessions(new Date(2024, 1, 15)));

    const expected = await startAgain(page);
    expect(sessionCount(host.dataDir)).toBe(expected);
    const boats = new Set((await stored(page, 'clubOverview')).clubOverview.boats.map((b: { id: string }) => b.id));
    const stray = queryMainDb<{ boat_id: string }>(host.dataDir, 'select distinct boat_id from session').filter(
      (r) => !boats.has(r.boat_id),
    );
    expect(stray).toEqual([]);
    expect(
      queryMainDb(host.dataDir, 'select * from session_rowers where session_id not in (select id from session)'),
    ).toEqual([]);
    expect(queryMainDb(host.dataDir, 'select * from demo_run')).toEqual([]);
  });
});
