// Leaving the application from WebKitGTK: confirmation and administrator password, then the host
// closes its window and ends with 0; a wrong password keeps it open.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { envelope } from '../e2e/harness';
import { css, role, text, withWebKitApp, type WebKitApp } from './webkit-app';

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
