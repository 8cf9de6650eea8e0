// The dialogs by keyboard in WebKitGTK. The rowers' field, which the searchable select took for a touch
// device, keeps the focus after each rower, Escape folds only its menu, Enter with "No options" submits
// nothing. Every dialog takes the focus (a form on its first field), keeps Tab inside, closes on one
// Escape and gives the focus back to its opener; a refused form focuses its first invalid field.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { envelope, hostPaths } from '../e2e/harness';
import { readdirSync } from 'node:fs';
import { adminPassword as logbookPassword, seedSessions, storage as logbookStorage } from '../e2e/logbook-fixture';
import { expectTabRing } from '../e2e/tab-ring';
import { Keys, waitUntil, type ElementRef } from './webdriver';
import { css, label, role, text, withWebKitApp, type WebKitApp } from './webkit-app';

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
    coachNote: 'Gilets obligatoires',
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

const waitForFocus = (app: WebKitApp, element: ElementRef, what: string) =>
  waitUntil(() => app.isFocused(element), `the focus to be on ${what}`);

/** Enter on the control, then the admin password typed into the prompt, keys only. */
async function openThroughPrompt(app: WebKitApp, opener: ElementRef, password: string) {
  await app.focus(opener);
  await app.browser.pressKeys([Keys.enter]);
  await app.get(role('dialog', 'Mot de passe admin'));
  await waitUntil(
    () => app.browser.execute<boolean>('return document.activeElement && document.activeElement.type === "password";'),
    'the focus to be in the prompt',
  );
  await app.browser.typeText(password + Keys.enter);
  await app.waitForGone(role('dialog', 'Mot de passe admin'));
}

describe('dialogs by keyboard in WebKitGTK', () => {
  it('the alert and the confirmation take the focus on their safe answer, keep Tab inside, and give it back', () =>
    withWebKitApp({ storage }, async (app) => {
      const note = await app.get(role('button', /^Note du coach/));
      await app.focus(note);
      await app.browser.pressKeys([Keys.enter]);
      const alert = await app.get(role('alertdialog', 'Information'));
      await waitForFocus(app, await app.get(role('button', 'OK', { exact: true }), alert), '"OK"');
      expect(await app.description(alert)).toBe('Gilets obligatoires');
      await expectTabRing(app.tabProbe(alert), ['OK']);
      await app.browser.pressKeys([Keys.enter]);
      await app.waitForGone(role('alertdialog', 'Information'));
      await waitForFocus(app, note, 'the note button');

      await openThroughPrompt(app, await app.get(role('button', 'Gestion', { exact: true })), 'rame2024');
      const archive = await app.get(role('button', 'Archiver'), await app.get(role('article', 'Bob')));
      await app.focus(archive);
      await app.browser.pressKeys([Keys.enter]);
      const confirm = await app.get(role('alertdialog', 'Confirmation'));
      await waitForFocus(app, await app.get(role('button', 'Cancel'), confirm), '"Cancel"');
      expect(await app.description(confirm)).toMatch(/^Voulez-vous archiver le rameur "Bob" \?/);
      await expectTabRing(app.tabProbe(confirm), ['Cancel', 'OK']);
      await app.focus(await app.get(role('button', 'Cancel'), confirm));
      await app.browser.pressKeys([Keys.enter]);
      await app.waitForGone(role('alertdialog', 'Confirmation'));
      await waitForFocus(app, archive, 'the archive button');
      expect(await app.count(role('article', 'Bob'))).toBe(1);
    }));

  it('"Supprimer toutes les données !" opens on its sentence and a typed blank never closes it', () =>
    withWebKitApp({ storage }, async (app) => {
      await openThroughPrompt(app, await app.get(role('button', 'Gestion', { exact: true })), 'rame2024');
      await app.click(role('button', 'Paramètres divers', { exact: true }));
      const opener = await app.get(role('button', 'Supprimer toutes les données', { exact: true }));
      await openThroughPrompt(app, opener, 'rame2024');
      const dialog = await app.get(role('dialog', 'Supprimer toutes les données !'));
      await waitUntil(
        async () => (await app.browser.execute<string>('return document.activeElement.id;')) === 'delete-all-sentence',
        'the focus to be on the sentence',
      );
      await app.browser.typeText('Ff bjlmptpp ' + Keys.enter);
      expect(await app.value(await app.get(css('#delete-all-sentence'), dialog))).toBe('Ff bjlmptpp \n');
      await expectTabRing(app.tabProbe(dialog), ['delete-all-sentence', 'password', 'Close']);
      await app.browser.pressKeys([Keys.escape]);
      await app.waitForGone(role('dialog', 'Supprimer toutes les données !'));
      await waitForFocus(app, opener, 'the delete-all button');
    }));

  it('the export opens on "Depuis le", closes on one Escape from it, and its success overlay holds the keyboard', () =>
    withWebKitApp({ storage: logbookStorage }, async (app) => {
      await app.click(role('button', 'Logbook', { exact: true }));
      await app.get(text('Aucune session', { exact: true }));
      seedSessions(app.host.dataDir);
      await app.reload();
      await app.click(role('button', 'Logbook', { exact: true }));
      await app.get(text('Page 1 sur 2', { exact: true }));
      const exportDialog = role('dialog', "Exporter l'historique des sorties");
      const opener = await app.get(role('button', 'Exporter'), await app.get(role('region', 'Historique des sorties')));

      await openThroughPrompt(app, opener, logbookPassword);
      let dialog = await app.get(exportDialog);
      await waitForFocus(app, await app.get(label('Depuis le'), dialog), '"Depuis le"');
      await app.browser.pressKeys([Keys.escape]);
      await app.waitForGone(exportDialog);
      await waitForFocus(app, opener, '"Exporter"');

      await openThroughPrompt(app, opener, logbookPassword);
      dialog = await app.get(exportDialog);
      await app.fillDate(label('Depuis le'), '2024-03-02', dialog);
      await app.fillDate(label("Jusqu'au"), '2024-03-04', dialog);
      await app.selectOption(label('Type de fichier'), 'csv', dialog);
      await app.focus(await app.get(role('button', 'Exporter'), dialog));
      await app.browser.pressKeys([Keys.enter]);
      const overlay = await app.get(role('alertdialog', /^Export réalisé avec succès/), dialog);
      await waitForFocus(app, await app.get(role('button', 'Créer un nouveau export'), overlay), 'the overlay');
      expect(await app.browser.execute<boolean>('return arguments[0].querySelector("form").inert;', dialog)).toBe(true);
      await expectTabRing(app.tabProbe(overlay), ['Créer un nouveau export', 'Revenir à la liste des sorties']);
      await app.browser.pressKeys([Keys.enter]);
      await app.waitForGone(role('alertdialog', /^Export réalisé avec succès/));
      expect(readdirSync(hostPaths(app.host.dataDir).downloads)).toHaveLength(1);
    }));

  it('a refused start focuses the rowers field, invalid and described by its message; the check overlay keeps Tab', () =>
    withWebKitApp({ storage }, async (app) => {
      await app.click(role('button', /^Quatre/), await app.get(role('region', 'Bateaux disponibles', { exact: true })));
      const dialog = await app.get(role('dialog', 'Commencer une sortie'));
      await waitForFocus(app, await app.get(label('Bateau', { exact: true }), dialog), 'the boat field');
      await app.focus(await app.get(role('button', 'Commencer la sortie'), dialog));
      await app.browser.pressKeys([Keys.enter]);
      const rowersField = await app.get(css('#rowersIds'), dialog);
      await waitForFocus(app, rowersField, 'the rowers field');
      await waitUntil(
        async () => (await app.description(rowersField)).includes('Veuillez sélectionner au moins un rameur'),
        'the message to describe the rowers field',
      );
      expect(await app.browser.execute('return arguments[0].getAttribute("aria-invalid");', rowersField)).toBe('true');

      await app.browser.typeText('ali');
      await app.get(css('[id*="-option-"]', 'Alice (Senior - Compétiteur)'), dialog);
      await app.browser.pressKeys([Keys.enter]);
      await app.focus(await app.get(role('button', 'Commencer la sortie'), dialog));
      await app.browser.pressKeys([Keys.enter]);
      const overlay = await app.get(role('alertdialog', 'Vérification de la sortie'));
      await waitForFocus(app, await app.get(role('button', 'Corriger les informations'), overlay), 'the overlay');
      await expectTabRing(app.tabProbe(overlay), ['Corriger les informations', 'Commencer la sortie']);
    }));
});
