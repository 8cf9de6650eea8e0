import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetDatabaseForTests } from '@/database/database';
import { deferred } from '@/bridge/testing/fake-host';
import { fail, installFakeBridge, sql, type FakeBridge } from '@/database/testing/fake-bridge';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { renderWithHosts } from '@/shell/test-support';
import { sha256Hex } from '@/shell/use-admin';
import { OnboardingPage, buildClubOverview } from './first-run-page';
import { demoRunKey } from './demo-logbook';
import { demoAdminPassword } from './demo-settings';

// The logbook sits behind the host's bridge, faked at the page's edge; the repository above it is the real one.
let bridge: FakeBridge;
beforeEach(() => {
  useClubOverviewStore.getState().reset();
  resetDatabaseForTests();
  bridge = installFakeBridge();
  // Two weeks of 2024 keep the history short: 6 chunks.
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2024-01-14T12:00:00.000Z'));
  for (const kind of ['log', 'warn', 'error'] as const) vi.spyOn(console, kind).mockImplementation(() => {});
});
afterEach(() => {
  bridge.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const sessionInserts = () => bridge.queries().filter((q) => q.startsWith('insert into "session" '));
const deletes = () => bridge.calls.filter((c) => String(c.args.query ?? '').startsWith('delete from "session"'));
const alertText = `Le mot de passe admin du mode démo est "${demoAdminPassword}"`;
const toasts = () => Array.from(document.querySelectorAll('[data-sonner-toast]'), (t) => t.textContent);

const field = (name: RegExp | string) => screen.getByLabelText(name);
const submit = () => userEvent.click(screen.getByRole('button', { name: /Valider les informations/ }));
/** The smallest club the form takes: one password, one boat, one rower. */
async function setUpSwiftAndAnn() {
  await userEvent.type(field('Mot de passe'), 'secret');
  await userEvent.type(field('Bateaux'), 'Swift');
  await userEvent.type(field('Rameurs'), 'Ann');
  await submit();
}
const demoButton = () => screen.getByRole('button', { name: /Lancer l'application en mode démo/ });

function renderPage() {
  const done = vi.fn();
  renderWithHosts(<OnboardingPage setIsOnboardingDone={done} />);
  return done;
}

describe('buildClubOverview', () => {
  it('makes one entry per non-blank line, trimmed at the ends only', () => {
    const club = buildClubOverview({
      clubPassword: 'secret',
      boats: 'Swift\n\n  Big   Hudson  \n\n',
      routes: undefined,
      rowers: ' Ann \n \t\nBob\nBob',
    });
    expect(club.club.password).toBe(sha256Hex('secret'));
    expect(club.boats.map((b) => b.name)).toEqual(['Swift', 'Big   Hudson']);
    expect(club.boats.every((b) => b.id.startsWith('boat-') && !('type' in b) && !('isInMaintenance' in b))).toBe(true);
    expect(club.rowers.map((r) => r.name)).toEqual(['Ann', 'Bob', 'Bob']);
    expect(club.rowers.every((r) => r.id.startsWith('rower-') && Object.keys(r).length === 2)).toBe(true);
    expect(club.routes).toEqual([]);
  });

  it.each([[undefined], [''], ['\n  \n']])('gives no route for routes %j', (routes) => {
    expect(buildClubOverview({ clubPassword: 'x', boats: 'A', rowers: 'B', routes }).routes).toEqual([]);
  });

  it('gives routes their own prefixed ids', () => {
    const [route] = buildClubOverview({ clubPassword: 'x', boats: 'A', rowers: 'B', routes: 'Loop' }).routes;
    expect(route).toEqual({ id: route.id, name: 'Loop' });
    expect(route.id).toMatch(/^route-/);
  });
});

describe('the first-run form', () => {
  it('shows every text of the page', () => {
    renderPage();
    for (const text of [
      'Configurez votre application',
      'Souhaitez-vous juste tester Vantrel ?',
      "Si vous souhaitez simplement tester l'application, vous pouvez activer le mode démo pour utiliser des données fictives.",
      'Le mot de passe sera utile pour protéger les actions sensibles.',
      'Entrez le nom de vos bateaux, un par ligne',
      'Entrez le nom de vos parcours, un par ligne',
      'Entrez le nom de vos rameurs, un par ligne',
    ])
      expect(screen.getByText(text)).toBeInTheDocument();
    expect(field('Mot de passe')).toHaveAttribute('type', 'password');
    expect(field('Bateaux')).toHaveAttribute('rows', '13');
    expect(field('Parcours (facultatif)')).toHaveAttribute('rows', '3');
    expect(field('Rameurs')).toHaveAttribute('rows', '25');
    expect((field('Bateaux') as HTMLTextAreaElement).placeholder.split('\n')).toEqual([
      'Exemple:',
      '100 Swift',
      '101 Hudson',
      '102 WinTech',
      '103 Empacher',
      '104 Vespoli',
      '105 Swift',
      '106 WinTech',
      '200 Hudson',
      '201 WinTech',
      '202 Hudson',
      '203 Vespoli',
      '401 Hudson',
      '402 WinTech',
      '800 Filippi',
    ]);
  });

  it('stores nothing and focuses the password when nothing was typed', async () => {
    const done = renderPage();
    await submit();
    await waitFor(() => expect(field('Mot de passe')).toHaveFocus());
    expect(done).not.toHaveBeenCalled();
    expect(useClubOverviewStore.getState().clubOverview.boats).toEqual([]);
  });

  it('refuses a password typed and then erased', async () => {
    const done = renderPage();
    await userEvent.type(field('Mot de passe'), 'a{Backspace}');
    await userEvent.type(field('Bateaux'), 'Swift');
    await userEvent.type(field('Rameurs'), 'Ann');
    await submit();
    expect(await screen.findByText('Le mot de passe est obligatoire.')).toBeInTheDocument();
    expect(done).not.toHaveBeenCalled();
    expect(useClubOverviewStore.getState().clubOverview.club.password).toBe('');
  });

  it.each([
    ['boats', 'Bateaux', 'Entrez au moins un bateau.'],
    ['rowers', 'Rameurs', 'Entrez au moins un rameur.'],
  ])('refuses %s holding only blank lines', async (_name, label, message) => {
    const done = renderPage();
    await userEvent.type(field('Mot de passe'), 'secret');
    for (const other of ['Bateaux', 'Rameurs'])
      await userEvent.type(field(other), other === label ? '  {Enter} ' : 'Name');
    await submit();
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(field(label)).toHaveFocus();
    expect(done).not.toHaveBeenCalled();
  });

  it('sets up the club and ends the first run', async () => {
    const done = renderPage();
    await userEvent.type(field('Mot de passe'), 'secret');
    await userEvent.type(field('Bateaux'), 'Swift{Enter}{Enter}Hudson{Enter}');
    await userEvent.type(field('Parcours (facultatif)'), 'Loop');
    await userEvent.type(field('Rameurs'), 'Ann{Enter}Bob');
    await submit();
    expect(done).toHaveBeenCalledWith(true);
    const club = useClubOverviewStore.getState().clubOverview;
    expect(club.club.password).toBe(sha256Hex('secret'));
    expect(club.boats.map((b) => b.name)).toEqual(['Swift', 'Hudson']);
    expect(club.routes.map((r) => r.name)).toEqual(['Loop']);
    expect(club.rowers.map((r) => r.name)).toEqual(['Ann', 'Bob']);
  });
});

describe('the demonstration', () => {
  it('fills the club, saves the year in chunks, ends the first run and shows the password', async () => {
    const done = renderPage();
    await userEvent.click(demoButton());
    expect(await screen.findByText(alertText)).toBeInTheDocument();
    expect(done).toHaveBeenCalledWith(true);
    const club = useClubOverviewStore.getState().clubOverview;
    expect([club.boats.length, club.rowers.length, club.routes.length]).toEqual([38, 100, 3]);
    expect(club.club.password).toBe(sha256Hex(demoAdminPassword));
    expect(localStorage.getItem('clubOverview')).not.toContain(`"${demoAdminPassword}"`);
    // 1 to 14 January: two Wednesdays and two Saturdays of 38 sessions, ten other days of 11.
    expect(sessionInserts()).toHaveLength(Math.ceil((4 * 38 + 10 * 11) / 12));
    expect(localStorage.getItem(demoRunKey)).toBeNull();
    const logged = vi.mocked(console.log).mock.calls.flat().join(' ');
    expect(logged).not.toContain(demoAdminPassword);
  });

  it('keeps the form disabled while it runs, with the mark of its boats stored', async () => {
    const held = deferred<unknown>();
    bridge.on(sql('execute', 'insert into "session" '), () => held.promise, 1);
    renderPage();
    await userEvent.click(demoButton());
    await waitFor(() => expect(sessionInserts()).toHaveLength(1));
    expect(field('Mot de passe')).toBeDisabled();
    expect(field('Bateaux')).toBeDisabled();
    expect(demoButton()).toBeDisabled();
    expect(screen.getByRole('button', { name: /Valider les informations/ })).toBeDisabled();
    const boatIds = useClubOverviewStore.getState().clubOverview.boats.map((b) => b.id);
    expect(JSON.parse(localStorage.getItem(demoRunKey)!)).toEqual({ boatIds });
    // The mark is committed in main.db before the first session is sent.
    const sent = bridge.queries();
    const mark = sent.findIndex((q) => q.startsWith('insert into "demo_run"'));
    expect(mark).toBeGreaterThan(-1);
    expect(mark).toBeLessThan(sent.findIndex((q) => q.startsWith('insert into "session" ')));
    expect(bridge.calls.find((c) => String(c.args.query).startsWith('insert into "demo_run"'))!.args.values).toEqual(
      boatIds,
    );
    await act(async () => held.resolve([12, 12]));
    expect(await screen.findByText(alertText)).toBeInTheDocument();
  });

  it('shows only the database toast when the logbook cannot be opened, and can be tried again', async () => {
    bridge.on((c) => c.cmd === 'plugin:sql|load', fail('unable to open database file'), 1);
    const done = renderPage();
    await userEvent.click(demoButton());
    await waitFor(() => expect(demoButton()).toBeEnabled());
    await waitFor(() => expect(toasts()).toEqual(['Failed to load database']));
    expect(done).not.toHaveBeenCalled();
    expect(sessionInserts()).toEqual([]);
    expect(localStorage.getItem(demoRunKey)).toBeNull();
    expect(field('Mot de passe')).toBeEnabled();
    expect(screen.queryByText(/Le mot de passe admin du mode démo/)).not.toBeInTheDocument();
    await userEvent.click(demoButton());
    await waitFor(() => expect(done).toHaveBeenCalledWith(true));
  });

  it('counts the chunks whose sessions were refused, and apart those whose crews alone were', async () => {
    bridge.on(sql('execute', 'insert into "session" '), fail('UNIQUE constraint failed: session.id'), 1);
    bridge.on(sql('execute', 'insert into "session_rowers"'), fail('FOREIGN KEY constraint failed'), 2);
    const done = renderPage();
    await userEvent.click(demoButton());
    expect(await screen.findByText(alertText)).toBeInTheDocument();
    await waitFor(() => expect(toasts()).toHaveLength(2));
    expect(toasts().sort()).toEqual([
      "1 lot(s) de sessions sur 22 n'ont pas pu être enregistrés dans le logbook.",
      "Les équipages de 2 lot(s) de sessions sur 22 n'ont pas pu être enregistrés dans le logbook ; leurs sessions l'ont été.",
    ]);
    expect(done).toHaveBeenCalledWith(true);
  });
});

describe('after an interrupted demo', () => {
  const interruptedBoats = ['boat-a', 'boat-b'];
  const deleteOfInterrupted = ['delete from "session" where "session"."boat_id" in (?, ?)', interruptedBoats];

  it('takes its sessions out before the form sets up the club', async () => {
    localStorage.setItem(demoRunKey, JSON.stringify({ boatIds: interruptedBoats }));
    const done = renderPage();
    await setUpSwiftAndAnn();
    await waitFor(() => expect(done).toHaveBeenCalledWith(true));
    expect(deletes().map((c) => [c.args.query, c.args.values])).toEqual([deleteOfInterrupted]);
    expect(localStorage.getItem(demoRunKey)).toBeNull();
    expect(useClubOverviewStore.getState().clubOverview.boats.map((b) => b.name)).toEqual(['Swift']);
  });

  it('keeps the form and the mark when the logbook refuses the delete', async () => {
    localStorage.setItem(demoRunKey, JSON.stringify({ boatIds: interruptedBoats }));
    bridge.on(sql('execute', 'delete from "session"'), fail('database is locked'), 1);
    const done = renderPage();
    await setUpSwiftAndAnn();
    await waitFor(() =>
      expect(toasts()).toEqual([
        "Les sessions du mode démo interrompu n'ont pas pu être retirées du logbook : database is locked",
      ]),
    );
    expect(done).not.toHaveBeenCalled();
    expect(useClubOverviewStore.getState().clubOverview.boats).toEqual([]);
    expect(localStorage.getItem(demoRunKey)).not.toBeNull();
    await submit();
    await waitFor(() => expect(done).toHaveBeenCalledWith(true));
  });

  it('does not read a refused select of the mark as no mark', async () => {
    bridge.on(sql('select', 'select "boat_id" from "demo_run"'), fail('database is locked'), 1);
    const done = renderPage();
    await setUpSwiftAndAnn();
    await waitFor(() =>
      expect(toasts()).toEqual([
        "Les sessions du mode démo interrompu n'ont pas pu être retirées du logbook : database is locked",
      ]),
    );
    expect(done).not.toHaveBeenCalled();
    expect(useClubOverviewStore.getState().clubOverview.boats).toEqual([]);
    await submit();
    await waitFor(() => expect(done).toHaveBeenCalledWith(true));
  });

  it('takes its sessions out before a new demo saves its own', async () => {
    localStorage.setItem(demoRunKey, JSON.stringify({ boatIds: interruptedBoats }));
    renderPage();
    await userEvent.click(demoButton());
    expect(await screen.findByText(alertText)).toBeInTheDocument();
    const sent = bridge.queries();
    expect(deletes().map((c) => [c.args.query, c.args.values])).toEqual([deleteOfInterrupted]);
    expect(sent.findIndex((q) => q.startsWith('delete'))).toBeLessThan(
      sent.findIndex((q) => q.startsWith('insert into "session"')),
    );
    expect(localStorage.getItem(demoRunKey)).toBeNull();
  });

  it('only reads the mark when there is none', async () => {
    const done = renderPage();
    await setUpSwiftAndAnn();
    await waitFor(() => expect(done).toHaveBeenCalledWith(true));
    expect(bridge.queries().filter((q) => /^(insert into "|delete|update)/.test(q))).toEqual([]);
    expect(bridge.queries()).toContain('select "boat_id" from "demo_run"');
  });

  it('sets up the club when the logbook cannot be opened and no local copy of a mark exists', async () => {
    bridge.on((c) => c.cmd === 'plugin:sql|load', fail('unable to open database file'), 1);
    const done = renderPage();
    await setUpSwiftAndAnn();
    await waitFor(() => expect(done).toHaveBeenCalledWith(true));
    expect(useClubOverviewStore.getState().clubOverview.boats.map((b) => b.name)).toEqual(['Swift']);
  });

  it.each([
    ['the form', () => setUpSwiftAndAnn()],
    [
      'a new demo',
      async () => {
        await userEvent.click(demoButton());
        await screen.findByText(alertText);
      },
    ],
  ])('takes out, before %s, the sessions of a demo whose mark only main.db kept', async (_case, startAgain) => {
    // Killed in its first seconds: the mark and some sessions reached the disk, the local copy did not.
    bridge.on(sql('select', 'from "demo_run"'), async () => interruptedBoats.map((boat_id) => ({ boat_id })), 1);
    renderPage();
    await startAgain();
    await waitFor(() => expect(deletes().map((c) => [c.args.query, c.args.values])).toEqual([deleteOfInterrupted]));
    await waitFor(() => expect(bridge.queries()).toContain('delete from "demo_run"'));
    const sent = bridge.queries();
    expect(sent.indexOf('delete from "demo_run"')).toBeGreaterThan(
      sent.findIndex((q) => q.startsWith('delete from "session"')),
    );
  });
});
