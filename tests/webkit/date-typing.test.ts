// Dates typed as digits into WebKit's own date fields, as a French user types them without a separator:
// WebKit keeps every digit in the part that has the focus, so the app lays out what comes after it.
import { describe, expect, it } from 'vitest';
import { adminPassword, storage } from '../e2e/logbook-fixture';
import { type ElementRef } from './webdriver';
import { css, label, role, text, withWebKitApp, type WebKitApp } from './webkit-app';

/** Puts the focus on the field's first part, as Tab into it does, and types the keys one by one. */
async function typeInto(app: WebKitApp, field: ElementRef, keys: string) {
  await app.browser.execute('arguments[0].focus();', field);
  await app.browser.typeText(keys);
}

async function openExport(app: WebKitApp) {
  await app.click(role('button', 'Logbook', { exact: true }));
  await app.click(role('button', 'Exporter'));
  const prompt = await app.get(role('dialog', 'Mot de passe admin'));
  await app.fill(css('input'), adminPassword, prompt);
  await app.click(role('button', 'Soumettre'), prompt);
  return app.get(role('dialog', "Exporter l'historique des sorties"));
}

describe('dates typed as digits in WebKitGTK', () => {
  it.each([
    { typed: '01012024', lands: '2024-01-01' },
    { typed: '29022024', lands: '2024-02-29' },
  ])('"Depuis le" showing a date takes $typed whole, as $lands', ({ typed, lands }) =>
    withWebKitApp({ storage }, async (app) => {
      const dialog = await openExport(app);
      const from = await app.get(label('Depuis le'), dialog);
      expect(await app.value(from)).not.toBe(lands);
      await typeInto(app, from, typed);
      expect(await app.value(from)).toBe(lands);
    }),
  );

  it('refuses a typed day that does not exist with "Date invalide", and writes nothing', () =>
    withWebKitApp({ storage }, async (app) => {
      const dialog = await openExport(app);
      const from = await app.get(label('Depuis le'), dialog);
      await typeInto(app, from, '31022024');
      expect(await app.value(from)).toBe('');
      await app.click(role('button', 'Exporter'), dialog);
      await app.get(text('Date invalide', { exact: true }), dialog);
      expect(await app.count(text('Export réalisé avec succès'), dialog)).toBe(0);
    }));

  it('lands a start and an end typed as twelve digits whole', () =>
    withWebKitApp({ storage }, async (app) => {
      await app.click(role('button', /^Héron/), await app.get(role('region', 'Bateaux disponibles', { exact: true })));
      const start = await app.get(role('dialog', 'Commencer une sortie'));
      const startField = await app.get(label('Date et heure du début'), start);
      await typeInto(app, startField, '170320240905');
      expect(await app.value(startField)).toBe('2024-03-17T09:05');
      await app.click(role('button', 'Annuler'), start);
      await app.waitForGone(role('dialog', 'Commencer une sortie'));

      // The end field opens empty: once "Maintenant !" has filled it, digits land as in the start field.
      await app.browser.execute(
        `localStorage.setItem('sessions', JSON.stringify({ state: { session: [{ id: 'session-1', boat: { id: 'b1', name: 'Héron' },
           rowers: [{ id: 'ra', name: 'Élodie' }], route: null, startDateTime: '2024-03-17T08:05:00.000Z',
           estimatedEndDateTime: null, endDateTime: null, comment: '' }] }, version: 0 }));`,
      );
      await app.reload();
      await app.click(
        role('button', /^Héron/),
        await app.get(role('region', "Bateaux en cours d'utilisation", { exact: true })),
      );
      const end = await app.get(role('dialog', 'Terminer une sortie'));
      await app.click(role('button', 'Maintenant !'), end);
      const endField = await app.get(label('Date et heure de la fin'), end);
      await typeInto(app, endField, '170320241020');
      expect(await app.value(endField)).toBe('2024-03-17T10:20');
    }));
});
