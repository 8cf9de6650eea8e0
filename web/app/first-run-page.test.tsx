import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { err, ok } from '@/model/result';
import { renderWithHosts } from '@/shell/test-support';
import { sha256Hex } from '@/shell/use-admin';
import { OnboardingPage, buildClubOverview } from './first-run-page';
import { demoAdminPassword } from './demo-settings';

// The logbook lives in the host's SQLite, which jsdom cannot reach: the repository is the seam.
const saveSessions = vi.hoisted(() => vi.fn());
vi.mock('@/database/session-database-repository', () => ({
  SessionDatabaseRepository: class {
    saveSessions = saveSessions;
  },
}));

beforeEach(() => {
  useClubOverviewStore.getState().reset();
  saveSessions.mockReset();
  saveSessions.mockResolvedValue(ok(null));
});

const field = (name: RegExp | string) => screen.getByLabelText(name);
const submit = () => userEvent.click(screen.getByRole('button', { name: /Valider les informations/ }));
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
      'Exemple:', '100 Swift', '101 Hudson', '102 WinTech', '103 Empacher', '104 Vespoli', '105 Swift',
      '106 WinTech', '200 Hudson', '201 WinTech', '202 Hudson', '203 Vespoli', '401 Hudson', '402 WinTech', '800 Filippi',
    ]);
  });

  it('stores nothing and focuses the password when nothing was typed', async () => {
    const done = renderPage();
    await submit();
    expect(field('Mot de passe')).toHaveFocus();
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
    for (const other of ['Bateaux', 'Rameurs']) await userEvent.type(field(other), other === label ? '  {Enter} ' : 'Name');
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
    const log = vi.spyOn(console, 'log');
    const done = renderPage();
    await userEvent.click(demoButton());
    expect(await screen.findByText(`Le mot de passe admin du mode démo est "${demoAdminPassword}"`)).toBeInTheDocument();
    expect(done).toHaveBeenCalledWith(true);
    const club = useClubOverviewStore.getState().clubOverview;
    expect([club.boats.length, club.rowers.length, club.routes.length]).toEqual([38, 100, 3]);
    expect(club.club.password).toBe(sha256Hex(demoAdminPassword));
    expect(localStorage.getItem('clubOverview')).not.toContain(`"${demoAdminPassword}"`);
    expect(saveSessions.mock.calls.length).toBeGreaterThan(1);
    expect(saveSessions.mock.calls.every(([chunk]) => chunk.length <= 12)).toBe(true);
    expect(log.mock.calls.flat().join(' ')).not.toContain(demoAdminPassword);
    log.mockRestore();
  });

  it('keeps the form disabled while it runs', async () => {
    let release!: (value: unknown) => void;
    saveSessions.mockImplementationOnce(() => new Promise((ok) => (release = ok)));
    renderPage();
    await userEvent.click(demoButton());
    await waitFor(() => expect(field('Mot de passe')).toBeDisabled());
    expect(field('Bateaux')).toBeDisabled();
    expect(demoButton()).toBeDisabled();
    expect(screen.getByRole('button', { name: /Valider les informations/ })).toBeDisabled();
    await act(async () => release(ok(null)));
  });

  it('ends the busy state after a failure and can be tried again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    saveSessions.mockRejectedValueOnce(new Error('Failed to load database'));
    const done = renderPage();
    await userEvent.click(demoButton());
    await waitFor(() => expect(demoButton()).toBeEnabled());
    expect(done).not.toHaveBeenCalled();
    expect(field('Mot de passe')).toBeEnabled();
    expect(screen.queryByText(/Le mot de passe admin du mode démo/)).not.toBeInTheDocument();
    await userEvent.click(demoButton());
    await waitFor(() => expect(done).toHaveBeenCalledWith(true));
  });

  it('reports chunks that failed to save in a warning', async () => {
    saveSessions.mockResolvedValueOnce(err({ code: 'FAILED_TO_SAVE_SESSION' })).mockResolvedValueOnce(err({ code: 'FAILED_TO_SAVE_SESSION' }));
    const done = renderPage();
    await userEvent.click(demoButton());
    expect(await screen.findByText(/^2 lot\(s\) de sessions sur \d+ n'ont pas pu être enregistrés/)).toBeInTheDocument();
    expect(done).toHaveBeenCalledWith(true);
  });
});
