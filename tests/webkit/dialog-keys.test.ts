// The rowers' field by keyboard in WebKitGTK, which the searchable select took for a touch device:
// the field keeps the focus after each rower, Escape folds only its menu, Enter with "No options"
// submits nothing.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { envelope } from '../e2e/harness';
import { Keys } from './webdriver';
import { css, label, role, text, withWebKitApp } from './webkit-app';

// An onboarded club has an administrator password; these tests never ask for it.
const clubDigest = createHash('sha256').update('rame2024', 'utf8').digest('hex');

const rowers = [
  { id: 'rower-alice', name: 'Alice', category: 'Senior', type: 'competitor' },
  { id: 'rower-bob', name: 'Bob', category: 'J14', type: 'recreational' },
  { id: 'rower-chloe', name: 'Chloé' },
];
const boats = [{ id: 'boat-four', name: 'Quatre', isInMaintenance: false, type: 'FOUR_ROWERS_COXLESS' }];

const storage = {
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({
    clubOverview: { club: { password: clubDigest }, boats, routes: [], rowers },
    coachNote: '',
  }),
};

const focusedId = 'return document.activeElement ? document.activeElement.id : null;';

describe('the rowers field in WebKitGTK', () => {
  it('keeps the focus after each rower, so the next name is typed straight in; Escape and Enter stay in its menu', () =>
    withWebKitApp({ storage }, async (app) => {
      await app.click(role('button', /^Quatre/), await app.get(role('region', 'Bateaux disponibles', { exact: true })));
      const dialog = await app.get(role('dialog', 'Commencer une sortie'));
      await app.fill(label('Commentaire'), 'vent de face', dialog);
      await app.click(label('Rameurs', { exact: true }), dialog);

      // Chosen by the pointer, then by the keyboard: the typing always goes on in the field.
      await app.browser.typeText('ali');
      await app.click(css('[id*="-option-"]', 'Alice (Senior - Compétiteur)'), dialog);
      await app.get(text('Alice (Senior - Compétiteur)', { exact: true }), dialog);
      expect(await app.browser.execute(focusedId)).toBe('rowersIds');
      await app.browser.typeText('bob');
      await app.get(css('[id*="-option-"]', 'Bob (J14 - Loisir)'), dialog);
      await app.browser.pressKeys([Keys.enter]);
      await app.get(text('Bob (J14 - Loisir)', { exact: true }), dialog);
      expect(await app.browser.execute(focusedId)).toBe('rowersIds');
      await app.browser.typeText('chl');
      await app.get(css('[id*="-option-"]', 'Chloé'), dialog);
      await app.browser.pressKeys([Keys.enter]);
      await app.get(text('Chloé', { exact: true }), dialog);

      await app.browser.typeText('zzz');
      await app.get(text('No options', { exact: true }), dialog);
      await app.browser.pressKeys([Keys.enter]);
      await app.browser.pressKeys([Keys.escape]);
      await app.waitForGone(text('No options', { exact: true }), dialog);
      expect(await app.browser.execute(focusedId)).toBe('rowersIds');
      // The dialog is still open with what was typed; nothing was submitted, which would have asked
      // for a check of three rowers in a four.
      expect(await app.value(await app.get(label('Commentaire'), dialog))).toBe('vent de face');
      expect(await app.count(role('alertdialog', 'Vérification de la sortie'))).toBe(0);
      expect(await app.storedState('sessions')).toEqual({ session: [] });
      for (const chosen of ['Alice (Senior - Compétiteur)', 'Bob (J14 - Loisir)', 'Chloé']) {
        await app.get(text(chosen, { exact: true }), dialog);
      }
    }));
});
