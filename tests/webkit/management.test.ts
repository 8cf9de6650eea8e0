// The management page in WebKitGTK: rowers added in bulk from a text area and one archived after
// confirmation, kept over a restart.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { envelope } from '../e2e/harness';
import { Keys } from './webdriver';
import { css, label, role, text, withWebKitApp, type WebKitApp } from './webkit-app';

const adminPassword = 'rame2024';
const storage = {
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({
    clubOverview: {
      club: { password: createHash('sha256').update(adminPassword, 'utf8').digest('hex') },
      boats: [],
      routes: [],
      rowers: [],
    },
    coachNote: '',
  }),
};

async function openManagement(app: WebKitApp) {
  await app.click(role('button', 'Gestion'));
  const prompt = await app.get(role('dialog', 'Mot de passe admin'));
  await app.fill(css('input'), adminPassword, prompt);
  await app.click(role('button', 'Soumettre'), prompt);
  await app.get(role('navigation', 'Onglets de gestion'));
}

describe('management page in WebKitGTK', () => {
  it('adds rowers in bulk, archives one after confirmation, and keeps them over a restart', () =>
    withWebKitApp({ storage }, async (app) => {
      await openManagement(app);
      await app.click(role('button', 'Ajouter des rameurs'));
      const dialog = await app.get(role('dialog'));
      await app.fill(
        label('Ajouter un ou plusieurs rameurs (un par ligne)'),
        ['  Anne ', '', 'Bob', 'Cid'].join(Keys.enter),
        dialog,
      );
      await app.selectOption(label('Catégorie par défaut'), 'Senior', dialog);
      await app.click(role('button', 'Ajouter le ou les rameurs'), dialog);
      await app.get(text('Tous les rameurs ont été ajoutés'));
      await app.click(role('button', 'Close'), dialog);
      await app.waitForGone(role('dialog'));

      await app.click(role('button', 'Archiver'), await app.get(role('article', 'Bob')));
      await app.get(text('Voulez-vous archiver le rameur "Bob" ?'));
      await app.click(role('button', 'OK', { exact: true }));
      await app.get(text('Le rameur a été supprimé'));
      await app.waitForGone(role('article', 'Bob'));
      expect(await app.count(role('article'))).toBe(2);

      const rowers = (await app.storedState('clubOverview')).clubOverview.rowers;
      expect(
        rowers.map((r: { name: string; category: string; archivedAt?: string }) => [
          r.name,
          r.category,
          !!r.archivedAt,
        ]),
      ).toEqual([
        ['Anne', 'Senior', false],
        ['Bob', 'Senior', true],
        ['Cid', 'Senior', false],
      ]);

      await app.reload();
      await openManagement(app);
      await app.get(role('article', 'Anne'));
      expect(await app.count(role('article', 'Bob'))).toBe(0);
    }));
});
