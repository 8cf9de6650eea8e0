// Taking a boat out and bringing it back in WebKitGTK, then finding the outing in main.db and on the
// logbook page. The dates are typed into WebKit's own date fields, and read back as it shows them.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { envelope, queryMainDb } from '../e2e/harness';
import { localMinute, minutesBetween } from './clock';
import { Keys, waitUntil, type ElementRef } from './webdriver';
import { css, label, role, text, withWebKitApp, type WebKitApp } from './webkit-app';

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
const storage = {
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({ clubOverview: { club: { password: clubDigest }, boats, routes, rowers }, coachNote: '' }),
};

const available = role('region', 'Bateaux disponibles', { exact: true });
const onWater = role('region', "Bateaux en cours d'utilisation", { exact: true });

async function chooseRower(app: WebKitApp, dialog: ElementRef, typed: string, option: string) {
  await app.fill(label('Rameurs', { exact: true }), typed, dialog);
  await app.click(css('[id*="-option-"]', option), dialog);
  await app.waitForGone(css('[id*="-option-"]'), dialog);
  await app.get(text(option, { exact: true }), dialog);
}

async function openStartDialog(app: WebKitApp, boat: string) {
  await app.click(role('button', new RegExp(`^${boat}`)), await app.get(available));
  return app.get(role('dialog', 'Commencer une sortie'));
}

describe('outings in WebKitGTK', () => {
  it('starts a session through an override, ends it with an incident, writes it to main.db and lists it in the logbook', () =>
    withWebKitApp({ storage }, async (app) => {
      const opened = new Date();
      const start = await openStartDialog(app, 'Skiff');
      const startField = await app.get(label('Date et heure du début'), start);
      // The field opens on the current local minute, in the web view's own zone.
      expect(minutesBetween(opened, new Date(), 'Europe/Paris')).toContain(await app.value(startField));

      await app.fillDate(startField, '2024-03-17T09:05');
      expect(await app.value(startField)).toBe('2024-03-17T09:05');
      await app.selectOption(label('Parcours', { exact: true }), 'route-lac', start);
      await chooseRower(app, start, 'ali', 'Alice (Senior - Compétiteur)');
      await chooseRower(app, start, 'bob', 'Bob (J14 - Loisir)');
      await app.selectOption(label('Durée estimée'), '90', start);
      await app.fill(label('Commentaire'), 'vent de face', start);
      await app.click(role('button', 'Commencer la sortie'), start);

      const overlay = await app.get(role('alertdialog', 'Vérification de la sortie'));
      await app.get(text('Le bateau "Skiff" nécessite'), overlay);
      await app.click(role('button', 'Commencer la sortie'), overlay);

      const row = await app.get(role('button', /^Skiff/), await app.get(onWater));
      expect(await app.textOf(row)).toContain('Direction "Tour du lac" - Retour prévu le 17/03/2024 10:35');
      const [session] = (await app.storedState('sessions')).session;
      expect(session).toMatchObject({
        startDateTime: '2024-03-17T08:05:00.000Z',
        estimatedEndDateTime: '2024-03-17T09:35:00.000Z',
        route: { id: 'route-lac' },
      });

      await app.click(row);
      const end = await app.get(role('dialog', 'Terminer une sortie'));
      const endField = await app.get(label('Date et heure de la fin'), end);
      await app.fillDate(endField, '2024-03-17T10:20');
      expect(await app.value(endField)).toBe('2024-03-17T10:20');
      await app.fill(label('Commentaire'), 'retour calme', end);
      await app.click(label('Il y a eu un incident pendant cette sortie'), end);
      await app.fill(css('textarea[placeholder^="Décrivez l\'incident"]'), 'Dérive abîmée', end);
      await app.click(role('button', 'Terminer la sortie'), end);
      await app.get(text('La fin de la sortie a bien été enregistrée'));
      await app.waitForGone(role('dialog', 'Terminer une sortie'));
      await app.get(role('button', /^Skiff/), await app.get(available));

      const [incident] = (await app.storedState('incidents')).incidents;
      expect(incident).toEqual({
        id: expect.stringMatching(/^incident-/),
        message: 'Dérive abîmée',
        sessionId: session.id,
        datetime: '2024-03-17T09:20:00.000Z',
        boatId: 'boat-skiff',
      });
      expect((await app.storedState('sessions')).session).toEqual([]);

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

      await app.click(role('button', 'Logbook', { exact: true }));
      const history = await app.get(role('region', 'Historique des sorties'));
      const listed = await app.get(role('listitem'), history);
      const shown = (await app.textOf(listed)).replace(/\s+/g, ' ');
      expect(shown).toContain('17/03/2024');
      expect(shown).toContain('09:05 - 10:20');
      expect(shown).toContain('01h15');
      expect(shown).toContain('Skiff | Tour du lac');
      expect(shown).toContain('Alice, Bob');
      const incidents = await app.get(role('region', 'Historique des incidents'));
      expect(await app.textOf(await app.get(role('listitem'), incidents))).toContain('Dérive abîmée');
    }));

  it('refuses an end typed before the start, then ends the session at the current minute with "Maintenant !"', () => {
    const startedAt = new Date(Date.now() - 2 * 3600_000);
    const onTheWater = {
      id: 'session-out',
      rowers: [{ id: 'rower-bob', name: 'Bob' }],
      route: null,
      boat: { id: 'boat-double', name: 'Double' },
      startDateTime: startedAt.toISOString(),
      comment: '',
      endDateTime: null,
    };
    return withWebKitApp({ storage: { ...storage, sessions: envelope({ session: [onTheWater] }) } }, async (app) => {
      await app.click(role('button', /^Double/), await app.get(onWater));
      const end = await app.get(role('dialog', 'Terminer une sortie'));
      const endField = await app.get(label('Date et heure de la fin'), end);
      const tooEarly = localMinute(new Date(startedAt.getTime() - 3600_000), 'Europe/Paris');
      await app.fillDate(endField, tooEarly);
      await app.click(role('button', 'Terminer la sortie'), end);
      await app.get(text('La date de fin doit être postérieure à la date de début'), end);
      expect(queryMainDb(app.host.dataDir, 'select id from session')).toEqual([]);

      const before = new Date();
      await app.click(role('button', 'Maintenant !'), end);
      // The field shows the new minute once the page has rendered again, which a busy machine can delay.
      const now = await waitUntil(async () => {
        const shown = await app.value(endField);
        return shown !== tooEarly && shown;
      }, 'the end field to leave the refused minute');
      expect(minutesBetween(before, new Date(), 'Europe/Paris')).toContain(now);
      await app.click(role('button', 'Terminer la sortie'), end);
      await app.get(text('La fin de la sortie a bien été enregistrée'));
      expect(queryMainDb(app.host.dataDir, 'select id, start_date_time, end_date_time from session')).toEqual([
        { id: 'session-out', start_date_time: localMinute(startedAt, 'Europe/Paris'), end_date_time: now },
      ]);
    });
  });

  it('at the autumn change, reads a 02:10 end after a 02:30 start at the repeated 02:10', () => {
    // Paris, 27 October 2024: 02:30 summer time (00:30 UTC), then the clocks go back and 02:10 comes again.
    const onTheWater = {
      id: 'session-autumn',
      rowers: [{ id: 'rower-bob', name: 'Bob' }],
      route: null,
      boat: { id: 'boat-double', name: 'Double' },
      startDateTime: '2024-10-27T00:30:00.000Z',
      comment: '',
      endDateTime: null,
    };
    return withWebKitApp({ storage: { ...storage, sessions: envelope({ session: [onTheWater] }) } }, async (app) => {
      await app.click(role('button', /^Double/), await app.get(onWater));
      const end = await app.get(role('dialog', 'Terminer une sortie'));
      await app.fillDate(await app.get(label('Date et heure de la fin'), end), '2024-10-27T02:10');
      await app.click(label('Il y a eu un incident pendant cette sortie'), end);
      // The description field opens below the box and moves the buttons down: a busy machine can draw it late.
      await app.get(css('textarea[placeholder^="Décrivez l\'incident"]'), end);
      await app.click(role('button', 'Terminer la sortie'), end);
      await app.get(text('La fin de la sortie a bien été enregistrée'));
      const [incident] = (await app.storedState('incidents')).incidents;
      expect(incident.datetime).toBe('2024-10-27T01:10:00.000Z');
      expect(queryMainDb(app.host.dataDir, 'select start_date_time, end_date_time from session')).toEqual([
        { start_date_time: '2024-10-27T02:30', end_date_time: '2024-10-27T02:10' },
      ]);
    });
  });

  it('opens the start field on the local minute west of UTC too', () =>
    withWebKitApp({ storage, timeZone: 'America/New_York' }, async (app) => {
      const opened = new Date();
      const start = await openStartDialog(app, 'Double');
      const startField = await app.get(label('Date et heure du début'), start);
      expect(minutesBetween(opened, new Date(), 'America/New_York')).toContain(await app.value(startField));
    }));

  it('covers the whole scrolled start dialog with a pending check at 1024×600 and 125 %, its own buttons in view', () =>
    withWebKitApp(
      { storage: { ...storage, zoomLevel: '20px' }, windowSize: { width: 1024, height: 600 } },
      async (app) => {
        const start = await openStartDialog(app, 'Skiff');
        await chooseRower(app, start, 'ali', 'Alice (Senior - Compétiteur)');
        await chooseRower(app, start, 'bob', 'Bob (J14 - Loisir)');
        const form = await app.get(role('form', 'Commencer une sortie'), start);
        const submit = await app.get(role('button', 'Commencer la sortie'), form);
        await app.click(submit);
        const overlay = await app.get(role('alertdialog', 'Vérification de la sortie'));
        // Where a press at the middle of each element lands: on itself, or on the check's overlay.
        const landsOn = (element: ElementRef) =>
          app.browser.execute<string>(
            `const el = arguments[0]; const box = el.getBoundingClientRect();
           const top = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
           if (top && el.contains(top)) return 'itself';
           return top && top.closest('[role="alertdialog"]') ? 'overlay' : 'other';`,
            element,
          );
        expect(
          await app.browser.execute<boolean>(
            'const p = arguments[0]; return p.scrollHeight > p.clientHeight && p.scrollTop > 0;',
            start,
          ),
        ).toBe(true);
        expect(await landsOn(submit)).toBe('overlay');
        expect(await landsOn(await app.get(role('button', 'Corriger les informations'), overlay))).toBe('itself');
        expect(await landsOn(await app.get(role('button', 'Commencer la sortie'), overlay))).toBe('itself');
      },
    ));

  it('draws a short boat name whole beside a long route at 1024×600, and keeps the start dialog its size as it leaves', () => {
    const longRoute = 'Boucle des trois ponts par le bras mort et retour par le canal de décharge';
    const quattro = { id: 'boat-quattro', name: 'Quattro', isInMaintenance: false, type: 'FOUR_ROWERS_COXLESS' };
    const onTheWater = {
      id: 'session-quattro',
      rowers: [{ id: 'rower-alice', name: 'Alice' }],
      route: { id: 'route-long', name: longRoute },
      boat: { id: quattro.id, name: quattro.name },
      startDateTime: '2024-03-17T07:00:00.000Z',
      estimatedEndDateTime: '2024-03-17T08:30:00.000Z',
      comment: '',
      endDateTime: null,
    };
    const club = {
      club: { password: clubDigest },
      boats: [...boats, quattro],
      routes: [...routes, onTheWater.route],
      rowers,
    };
    const longStorage = {
      ...storage,
      clubOverview: envelope({ clubOverview: club, coachNote: '' }),
      sessions: envelope({ session: [onTheWater] }),
    };
    return withWebKitApp({ storage: longStorage, windowSize: { width: 1024, height: 600 } }, async (app) => {
      const row = await app.get(role('button', /^Quattro/), await app.get(onWater));
      const lines = await app.browser.execute<number>(
        `const name = [...arguments[0].querySelectorAll('span')].find((el) => el.textContent === 'Quattro');
         const range = document.createRange();
         range.selectNodeContents(name);
         return range.getClientRects().length;`,
        row,
      );
      expect(lines).toBe(1);

      const start = await openStartDialog(app, 'Skiff');
      await app.get(label('Rameurs', { exact: true }), start);
      // Pressed from the page, the dialog is caught in the same turn, as its exit animation begins.
      const [open, leaving] = await app.browser.execute<[number, number]>(
        `const dialog = arguments[0];
         const open = dialog.offsetHeight;
         [...dialog.querySelectorAll('button')].find((b) => b.textContent === 'Annuler').click();
         return [open, dialog.offsetHeight];`,
        start,
      );
      expect(leaving).toBe(open);
      await app.waitForGone(role('dialog', 'Commencer une sortie'));
    });
  });

  it("shows the toast of an ended session beside the next dialog's buttons at 800×600, never over them", () => {
    const onTheWater = {
      id: 'session-out',
      rowers: [{ id: 'rower-bob', name: 'Bob' }],
      route: null,
      boat: { id: 'boat-double', name: 'Double' },
      startDateTime: '2024-03-17T07:00:00.000Z',
      comment: '',
      endDateTime: null,
    };
    const withSession = { ...storage, sessions: envelope({ session: [onTheWater] }) };
    return withWebKitApp({ storage: withSession, windowSize: { width: 800, height: 600 } }, async (app) => {
      await app.click(role('button', /^Double/), await app.get(onWater));
      const end = await app.get(role('dialog', 'Terminer une sortie'));
      await app.click(role('button', 'Maintenant !'), end);
      await app.click(role('button', 'Terminer la sortie'), end);
      const toast = await app.get(css('[data-sonner-toast]', 'La fin de la sortie a bien été enregistrée'));
      // Under the pointer the toast stays; the next dialog is opened from the keyboard.
      await app.browser.call('POST', '/actions', {
        actions: [{ type: 'pointer', id: 'mouse', actions: [{ type: 'pointerMove', origin: toast, x: 0, y: 0 }] }],
      });
      await app.waitForGone(role('dialog', 'Terminer une sortie'));
      const skiff = await app.get(role('button', /^Skiff/), await app.get(available));
      await app.browser.execute('arguments[0].focus();', skiff);
      await app.browser.pressKeys([Keys.enter]);
      const start = await app.get(role('dialog', 'Commencer une sortie'));
      await app.get(label('Rameurs', { exact: true }), start);
      const covered = await app.browser.execute<string[]>(
        `const [toast, dialog] = arguments;
         dialog.scrollTo(0, dialog.scrollHeight);
         const t = toast.getBoundingClientRect();
         const over = (b) => b.left < t.right && t.left < b.right && b.top < t.bottom && t.top < b.bottom;
         return [...dialog.querySelectorAll('button')].filter((b) => over(b.getBoundingClientRect()))
           .map((b) => b.textContent);`,
        toast,
        start,
      );
      expect(covered).toEqual([]);
      expect(await app.count(css('[data-sonner-toast]', 'La fin de la sortie a bien été enregistrée'))).toBe(1);
    });
  });
});
