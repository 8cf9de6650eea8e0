// The first run in WebKitGTK: a club set up from the form, landing on the boathouse, also after a restart.
import { describe, expect, it } from 'vitest';
import { queryMainDb } from '../e2e/harness';
import { Keys } from './webdriver';
import { label, role, text, withWebKitApp } from './webkit-app';

const typeLines = (...lines: string[]) => lines.join(Keys.enter);

describe('first run in WebKitGTK', () => {
  it('sets up a club from the form and opens on the boathouse, also after a restart', () =>
    withWebKitApp({}, async (app) => {
      await app.get(role('heading', 'Configurez votre application'));
      expect(await app.count(role('button', 'Boathouse', { exact: true }))).toBe(0);

      await app.fill(label('Mot de passe', { exact: true }), 'secret');
      await app.fill(label('Bateaux', { exact: true }), typeLines('100 Swift', '', '  101 Hudson  '));
      await app.fill(label('Parcours (facultatif)'), 'Tour du lac');
      await app.fill(label('Rameurs', { exact: true }), typeLines('Ann', 'Bob'));
      await app.click(role('button', /Valider les informations/));

      await app.get(role('button', 'Boathouse', { exact: true }), undefined, 20_000);
      await app.get(text('100 Swift'));
      const club = (await app.storedState('clubOverview')).clubOverview;
      expect(club.boats.map((b: { name: string }) => b.name)).toEqual(['100 Swift', '101 Hudson']);
      expect(club.rowers.map((r: { name: string }) => r.name)).toEqual(['Ann', 'Bob']);
      expect(club.routes.map((r: { name: string }) => r.name)).toEqual(['Tour du lac']);
      expect(club.club.password).toMatch(/^[0-9a-f]{64}$/);
      expect(await app.storedState('onboarding-storage')).toEqual({ isOnboarded: true });

      await app.reload();
      await app.get(role('button', 'Boathouse', { exact: true }));
      expect(await app.count(role('heading', 'Configurez votre application'))).toBe(0);
    }));

  // With today's clock the whole of 2024 is past: 6,823 sessions, written in chunks over the bridge.
  it(
    'starts the demonstration, shows its password and saves the whole of 2024 to main.db',
    () =>
      withWebKitApp({}, async (app) => {
        await app.click(role('button', /Lancer l'application en mode démo/));
        const alert = text('Le mot de passe admin du mode démo est "kemby"');
        await app.get(alert, undefined, 150_000);
        await app.get(role('button', 'Boathouse', { exact: true }));
        const [{ count, first, last }] = queryMainDb<{ count: number; first: string; last: string }>(
          app.host.dataDir,
          'select count(*) as count, min(start_date_time) as first, max(start_date_time) as last from session',
        );
        expect(count).toBe(6823);
        expect(first.slice(0, 10)).toBe('2024-01-01');
        expect(last.slice(0, 10)).toBe('2024-12-30');
        const club = (await app.storedState('clubOverview')).clubOverview;
        expect([club.boats.length, club.rowers.length, club.routes.length]).toEqual([38, 100, 3]);
      }),
    180_000,
  );
});
