// The bottom bar in WebKitGTK: zoom through the root font size, the Control+Z shortcut to the
// management page with a keyboard-only password, and leaving the application through the host.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { envelope } from '../e2e/harness';
import { Keys, waitUntil, type ElementRef } from './webdriver';
import { css, label, role, text, withWebKitApp, type WebKitApp } from './webkit-app';

const PASSWORD = 'sortie';
const storage = {
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({
    clubOverview: {
      club: { password: createHash('sha256').update(PASSWORD, 'utf8').digest('hex') },
      boats: [{ id: 'b1', name: 'Héron', type: 'ONE_ROWER_COXLESS' }],
      routes: [],
      rowers: [{ id: 'ra', name: 'Élodie' }],
    },
    coachNote: '',
  }),
};

async function askToLeave(app: WebKitApp, password: string) {
  await app.click(role('button', /Logbook v/));
  await app.click(role('button', "Fermer l'application"));
  const confirmation = await app.get(role('alertdialog', "Fermer l'application ?"));
  await app.click(role('button', "Fermer l'application"), confirmation);
  const prompt = await app.get(role('dialog', 'Mot de passe admin'));
  await app.fill(css('input'), password, prompt);
  await app.click(role('button', 'Soumettre'), prompt);
}

const rootFontSize = (app: WebKitApp) =>
  app.browser.execute<{ computed: string; stored: string | null }>(
    'return { computed: getComputedStyle(document.documentElement).fontSize, stored: localStorage.getItem("zoomLevel") };',
  );

const currentPage = (app: WebKitApp) =>
  app.browser.execute<string | null>(
    'const b = Array.from(document.querySelectorAll("button")).find((e) => e.getAttribute("aria-current") === "page"); return b ? b.textContent.trim() : null;',
  );

describe('bottom bar in WebKitGTK', () => {
  it('zooms through the root font size and keeps it across a reload', () =>
    withWebKitApp({ storage }, async (app) => {
      await app.click(role('button', /Logbook v/));
      const menu = await app.get(role('dialog'));
      await app.get(text('Zoom 100%'), menu);
      // Each step rescales the page and moves the button: find it again after the first one lands.
      await app.click(role('button', 'Agrandir le zoom', { exact: true }), menu);
      await app.get(text('Zoom 106%'), menu);
      await app.click(role('button', 'Agrandir le zoom', { exact: true }), menu);
      await app.get(text('Zoom 113%'), menu);
      expect(await rootFontSize(app)).toEqual({ computed: '18px', stored: '18px' });

      await app.reload();
      await app.get(role('button', 'Boathouse', { exact: true }));
      // The stored size is put back by an effect once the page has drawn.
      await waitUntil(async () => (await rootFontSize(app)).computed === '18px', 'the root font size to be 18px again');
    }));

  it('opens the management page on Control+Z once the password is typed into the prompt', () =>
    withWebKitApp({ storage }, async (app) => {
      await app.get(role('button', 'Boathouse', { exact: true }));
      await app.browser.pressKeys([Keys.control, 'z']);
      await app.get(role('dialog', 'Mot de passe admin'));
      // The prompt holds the focus: the keyboard alone answers it.
      const focused = await app.browser.execute<string>(
        'return document.activeElement && document.activeElement.type;',
      );
      expect(focused).toBe('password');
      await app.browser.typeText(PASSWORD + Keys.enter);
      await app.waitForGone(role('dialog', 'Mot de passe admin'));
      await waitForPage(app, 'Gestion');
    }));
});

const waitForPage = (app: WebKitApp, name: string) =>
  waitUntil(async () => (await currentPage(app)) === name, `the page ${name} to be current`);

const activeElementIs = (app: WebKitApp, element: ElementRef) =>
  app.browser.execute<boolean>('return document.activeElement === arguments[0];', element);

describe('the administrator prompt owns the keyboard in WebKitGTK', () => {
  const adminPrompt = role('dialog', 'Mot de passe admin');

  it('from the comment of the open start dialog: what is typed answers the prompt, and the dialog keeps its values', () =>
    withWebKitApp({ storage }, async (app) => {
      await app.click(role('button', /^Héron/), await app.get(role('region', 'Bateaux disponibles', { exact: true })));
      const start = await app.get(role('dialog', 'Commencer une sortie'));
      const comment = await app.click(label('Commentaire'), start);
      await app.browser.typeText('vent fort');
      await app.browser.pressKeys([Keys.control, 'z']);
      await app.get(adminPrompt);
      // Straight on, as a user types once the prompt shows: Escape must not close the dialog below either.
      await app.browser.typeText(`faux${Keys.escape}${Keys.enter}`);

      await app.get(text('Mot de passe incorrect'));
      await app.waitForGone(adminPrompt);
      await app.get(role('dialog', 'Commencer une sortie'));
      // The key's own undo may take back some of the typing; the password never lands in the field.
      const kept = await app.value(comment);
      expect(kept).toBe('vent fort'.slice(0, kept.length));
      await waitUntil(() => activeElementIs(app, comment), 'the focus to be back in the comment');
    }));

  it('from the boat search: the prompt keeps the focus and the right password opens the management page', () =>
    withWebKitApp({ storage }, async (app) => {
      await app.click(
        css('input[placeholder="Rechercher un bateau..."]'),
        await app.get(role('region', 'Bateaux disponibles', { exact: true })),
      );
      await app.browser.typeText('Hé');
      await app.browser.pressKeys([Keys.control, 'z']);
      await app.get(adminPrompt);
      await waitUntil(
        () =>
          app.browser.execute<boolean>(
            'return !!document.activeElement && document.activeElement.type === "password";',
          ),
        'the focus to be in the password field',
      );
      await app.browser.typeText(PASSWORD + Keys.enter);
      await waitForPage(app, 'Gestion');
    }));
});

describe('leaving the application in WebKitGTK', () => {
  it('with a wrong password shows the toast and keeps the window', () =>
    withWebKitApp({ storage }, async (app) => {
      await askToLeave(app, 'faux');
      await app.get(text('Mot de passe incorrect'));
      await app.get(role('button', 'Boathouse', { exact: true }));
      expect(app.host.output()).not.toContain('window closed');
    }));

  it('with the right password closes the window through the host, which exits with 0', () =>
    withWebKitApp({ storage }, async (app) => {
      await askToLeave(app, PASSWORD);
      await app.host.waitForOutput('window closed');
      await expect(app.host.exited).resolves.toBe(0);
    }));
});
