// The Boathouse's dialogs in WebKitGTK: a page left untouched fetches none of their code; the engine's first press,
// pointer over a card or key starts the fetch before the press ends, and the dialog then opens with the focus on its
// first field.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { envelope } from '../e2e/harness';
import { Keys, waitUntil, type ElementRef } from './webdriver';
import { label, role, withWebKitApp, type WebKitApp } from './webkit-app';

const clubDigest = createHash('sha256').update('rame2024', 'utf8').digest('hex');
const storage = {
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({
    clubOverview: {
      club: { password: clubDigest },
      boats: [{ id: 'boat-skiff', name: 'Skiff', isInMaintenance: false, type: 'ONE_ROWER_COXLESS' }],
      routes: [],
      rowers: [{ id: 'rower-alice', name: 'Alice' }],
    },
    coachNote: '',
  }),
};

// Whether the page has asked for the dialogs' scripts.
const DIALOG_CODE_SCRIPT = `
  return performance.getEntriesByType('resource').some((r) => /\\/(start|end)-session-dialog-[^/]*\\.js$/.test(r.name));
`;
const dialogCodeFetched = (app: WebKitApp) => app.browser.execute<boolean>(DIALOG_CODE_SCRIPT);

// The page past its first paint and a second more: the time in which it used to fetch the dialogs' code by itself.
const IDLE_SCRIPT = `
  const done = arguments[arguments.length - 1];
  requestAnimationFrame(() => setTimeout(() => setTimeout(done, 1000), 0));
`;

const actions = (app: WebKitApp, source: object) => app.browser.call('POST', '/actions', { actions: [source] });
const releaseAll = (app: WebKitApp) => app.browser.call('DELETE', '/actions');
// WebKitGTK's driver makes a touch pointer's actions mouse events, so the mouse stands for both here.
const mouse = (steps: object[]) => ({
  type: 'pointer',
  id: 'mouse',
  parameters: { pointerType: 'mouse' },
  actions: steps,
});
const press = { type: 'pointerDown', button: 0 };
const release = { type: 'pointerUp', button: 0 };

// Each way in: what the member does first, which must start the fetch, then what opens the dialog.
type Step = (app: WebKitApp, card: ElementRef) => Promise<unknown>;
const ways: [string, Step, Step][] = [
  [
    'a press held beside the boat lists',
    // The window's margin, outside both panels.
    (app) => actions(app, mouse([{ type: 'pointerMove', origin: 'viewport', x: 2, y: 2 }, press])),
    async (app, card) => {
      await actions(app, mouse([release]));
      await app.click(card);
    },
  ],
  [
    'the pointer onto a boat card',
    (app, card) => actions(app, mouse([{ type: 'pointerMove', origin: card, x: 0, y: 0 }])),
    (app) => actions(app, mouse([press, release])),
  ],
  [
    'a key held down',
    (app) => actions(app, { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: Keys.shift }] }),
    async (app) => {
      await releaseAll(app);
      await app.focus(await app.get(role('button', /^Skiff/)));
      await app.browser.pressKeys([Keys.enter]);
    },
  ],
];

describe('the Boathouse dialogs at the first use in WebKitGTK', () => {
  it.each(ways)('fetch their code only at %s, then open with the focus on the first field', (_, first, open) =>
    withWebKitApp({ storage }, async (app) => {
      const card = await app.get(role('button', /^Skiff/), await app.get(role('region', 'Bateaux disponibles')));
      await app.browser.executeAsync(IDLE_SCRIPT);
      expect(await dialogCodeFetched(app)).toBe(false);

      await first(app, card);
      await waitUntil(() => dialogCodeFetched(app), "the dialogs' code to be fetched");
      await open(app, card);
      const dialog = await app.get(role('dialog', 'Commencer une sortie'));
      const boat = await app.get(label('Bateau', { exact: true }), dialog);
      await waitUntil(() => app.isFocused(boat), 'the focus on the boat field');
      await releaseAll(app);
    }),
  );
});
