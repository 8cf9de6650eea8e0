// The logbook page over a real SQLite logbook behind the page's bridge, driven by role and label.
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { getDatabase, resetDatabaseForTests } from '@/database/database';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useIncidentStore } from '@/model/incident-store';
import { PromptModalHost } from '@/shell/modal-dialogs';
import { toast } from '@/shell/toast';
import { hashPassword } from '@/shell/use-admin';
import { LogbookPage } from './logbook-page';
import { formatDurationHoursMinutes } from './logbook-session';
import { installSqliteHost, seedSessions, sqlOf, type SqliteHost } from '@/database/testing/sqlite-host';

let host: SqliteHost;
let success: ReturnType<typeof vi.spyOn>;
let error: ReturnType<typeof vi.spyOn>;

beforeEach(async () => {
  resetDatabaseForTests();
  host = installSqliteHost();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  success = vi.spyOn(toast, 'success').mockImplementation(() => '');
  error = vi.spyOn(toast, 'error').mockImplementation(() => '');
  await getDatabase();
  useClubOverviewStore.getState().setClubOverview({
    club: { password: hashPassword('secret') },
    boats: [
      { id: 'b1', name: 'Cygne' },
      { id: 'b2', name: 'Vieux', archivedAt: '2024-01-01T00:00:00.000Z' },
    ],
    routes: [
      { id: 'r1', name: 'Lac' },
      { id: 'r2', name: '' },
    ],
    rowers: [
      { id: 'ra', name: 'Alice' },
      { id: 'rb', name: 'Bruno' },
    ],
  });
});

afterEach(() => {
  host.remove();
  vi.restoreAllMocks();
  useClubOverviewStore.getState().reset();
  useIncidentStore.getState().reset();
});

const renderPage = () =>
  render(
    <>
      <div id="dialog-portal-root" />
      <LogbookPage />
      <PromptModalHost />
    </>,
  );

const sessionsPanel = () => screen.getByRole('region', { name: 'Historique des sorties' });
const sessionRows = () => within(sessionsPanel()).queryAllByRole('listitem');
const pageLabel = () => within(sessionsPanel()).getByText(/^Page \d+ sur \d+$/).textContent;
const nextButton = () => screen.getByRole('button', { name: 'Page suivante' });
const prevButton = () => screen.getByRole('button', { name: 'Page précédente' });

/** n sessions a day apart from 1 March 2024, the oldest first. */
const manySessions = (n: number) =>
  Array.from({ length: n }, (_, i) => ({
    id: `s${String(i + 1).padStart(2, '0')}`,
    boat: 'b1',
    start: `2024-03-${String(1 + (i % 28)).padStart(2, '0')}T${String(6 + Math.floor(i / 28)).padStart(2, '0')}:00`,
    end: null,
  }));

async function answerPassword(user: ReturnType<typeof userEvent.setup>, password: string | null) {
  const dialog = await screen.findByRole('dialog');
  if (password === null) {
    await user.click(within(dialog).getByRole('button', { name: 'Annuler' }));
    return;
  }
  await user.type(within(dialog).getByDisplayValue(''), password);
  await user.click(within(dialog).getByRole('button', { name: 'Soumettre' }));
}

describe('formatDurationHoursMinutes', () => {
  it.each([
    [5_400_000, '01h30'],
    [0, '00h00'],
    [25 * 3_600_000, '25h00'],
    [100 * 3_600_000, '100h00'],
    [59_999, '00h00'],
  ])('%d ms reads %s', (ms, text) => {
    expect(formatDurationHoursMinutes(ms)).toBe(text);
  });
});

describe('the session list', () => {
  it('an empty logbook shows "Aucune session", Page 1 sur 0 and two disabled buttons', async () => {
    renderPage();
    expect(await screen.findByText('Aucune session')).toBeInTheDocument();
    expect(pageLabel()).toBe('Page 1 sur 0');
    expect(prevButton().closest('button')).toBeDisabled();
    expect(nextButton().closest('button')).toBeDisabled();
  });

  it('25 sessions make two pages; page 2 holds the oldest alone', async () => {
    seedSessions(host, manySessions(25));
    const user = userEvent.setup();
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(24));
    expect(pageLabel()).toBe('Page 1 sur 2');
    expect(sessionRows()[0].dataset.sessionId).toBe('s25');
    expect(prevButton().closest('button')).toBeDisabled();
    await user.click(nextButton());
    await waitFor(() => expect(sessionRows().map((r) => r.dataset.sessionId)).toEqual(['s01']));
    expect(pageLabel()).toBe('Page 2 sur 2');
    expect(nextButton().closest('button')).toBeDisabled();
    await user.click(prevButton());
    await waitFor(() => expect(sessionRows()).toHaveLength(24));
  });

  it('shows each column: times, duration, boat, route, crew in club order, comment', async () => {
    seedSessions(host, [
      {
        id: 'a',
        boat: 'b1',
        start: '2024-03-17T09:05',
        end: '2024-03-17T10:35',
        route: 'r1',
        rowers: ['rb', 'ra'],
        comment: 'Vent fort',
      },
      { id: 'b', boat: 'gone', start: '2024-03-16T09:00', end: '2024-03-17T10:00', route: 'lost' },
      { id: 'c', boat: 'b2', start: '2024-03-15T09:00', end: null, route: 'r2', comment: '' },
    ]);
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(3));
    const [a, b, c] = sessionRows();
    expect(a).toHaveTextContent(new Date(2024, 2, 17).toLocaleDateString());
    expect(a).toHaveTextContent('09:05 - 10:35');
    expect(a).toHaveTextContent('01h30');
    expect(a).toHaveTextContent('Cygne | Lac');
    expect(a).toHaveTextContent('Alice, Bruno');
    expect(a).toHaveTextContent('Vent fort');
    expect(b).toHaveTextContent('NOT_FOUND | NOT_FOUND');
    expect(b).toHaveTextContent('25h00');
    expect(c).toHaveTextContent('Vieux | Aucun parcours');
    expect(c).toHaveTextContent('09:00 - XX:XX');
    expect(c).toHaveTextContent('00h00');
    expect(c.textContent).not.toMatch(/Alice|Bruno/);
    // Each delete button says which session it deletes.
    expect(within(a).getByRole('button', { name: 'Supprimer la sortie du 17/03/2024 09:05, Cygne' })).toBeVisible();
    expect(within(b).getByRole('button', { name: 'Supprimer la sortie du 16/03/2024 09:00, NOT_FOUND' })).toBeVisible();
    expect(within(c).getByRole('button', { name: 'Supprimer la sortie du 15/03/2024 09:00, Vieux' })).toBeVisible();
  });

  it.each([
    ['ended in the hour repeated in autumn', '2025-10-26T02:30', '2025-10-26T02:10', '02:30 - 02:10', '00h40'],
    ['over the hour skipped in spring', '2025-03-30T01:30', '2025-03-30T03:10', '01:30 - 03:10', '00h40'],
    ['with an end stored before its start', '2025-06-01T10:00', '2025-06-01T09:00', '10:00 - 09:00', '00h00'],
  ])('a session %s shows its real duration', async (_case, start, end, times, duration) => {
    seedSessions(host, [{ id: 'night', boat: 'b1', start, end }]);
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(1));
    expect(sessionRows()[0].textContent).toContain(`${times}${duration}`);
  });

  it('a failed count shows the error lines and keeps the rows of the last load', async () => {
    seedSessions(host, manySessions(25));
    const user = userEvent.setup();
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(24));
    host.failWhen((c) => /COUNT\(\*\)/.test(sqlOf(c)), 'no such table: session');
    await user.click(nextButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('Erreur lors du chargement des sessions');
    expect(screen.getByRole('alert')).toHaveTextContent('no such table: session');
    expect(sessionRows()).toHaveLength(24);
  });

  it('a failed page select shows the error toast and lines with the host\u2019s text, not an empty logbook', async () => {
    seedSessions(host, manySessions(3));
    host.failWhen(
      (c) => c.cmd === 'plugin:sql|select' && sqlOf(c).includes('from "session" "DBSessions"'),
      'disk I/O error',
    );
    renderPage();
    expect(await screen.findByRole('alert')).toHaveTextContent('Erreur lors du chargement des sessions');
    expect(screen.getByRole('alert')).toHaveTextContent('disk I/O error');
    expect(error).toHaveBeenCalledWith('disk I/O error');
    expect(screen.queryByText('Aucune session')).toBeNull();
    expect(pageLabel()).toBe('Page 1 sur 1');
  });

  it('rows whose times are not dates show them as unknown, beside the readable rows, and can be deleted', async () => {
    const user = userEvent.setup();
    // A row written without its start gets the column's default, NOT_FOUND.
    host.sql("INSERT INTO session (id, boat_id) VALUES ('bare', 'b1')");
    seedSessions(host, [
      { id: 'good', boat: 'b1', start: '2024-03-17T09:05', end: '2024-03-17T10:35' },
      { id: 'bad-end', boat: 'b1', start: '2024-03-16T09:00', end: 'hier soir' },
      { id: 'bad-start', boat: 'b1', start: '2024-13-45T09:00', end: '2024-03-15T10:00' },
    ]);
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(4));
    const byId = (id: string) => sessionRows().find((r) => r.dataset.sessionId === id)!;
    expect(byId('good')).toHaveTextContent('09:05 - 10:3501h30');
    expect(byId('bad-end')).toHaveTextContent('09:00 - XX:XX00h00');
    for (const id of ['bare', 'bad-start']) {
      expect(byId(id)).toHaveTextContent('Date inconnue');
      expect(byId(id)).toHaveTextContent(/XX:XX - (XX:XX|10:00)00h00/);
    }
    await user.click(within(byId('bare')).getByRole('button', { name: 'Supprimer la sortie de date inconnue, Cygne' }));
    await answerPassword(user, 'secret');
    await waitFor(() => expect(sessionRows()).toHaveLength(3));
    expect(success).toHaveBeenCalledWith('La session a été supprimée');
    expect(host.sql("SELECT count(*) AS n FROM session WHERE id = 'bare'")).toEqual([{ n: 0 }]);
  });

  it('when two page loads overlap, only the latest one is shown', async () => {
    seedSessions(host, manySessions(60));
    const user = userEvent.setup();
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(24));
    // Hold back the answer for page 2 while page 3 loads and answers first.
    const release = host.hold(
      (c) =>
        c.cmd === 'plugin:sql|select' &&
        sqlOf(c).includes('offset') &&
        (c.payload as { values: unknown[] }).values.includes(24),
    );
    await user.click(nextButton());
    await user.click(nextButton());
    await waitFor(() => expect(pageLabel()).toBe('Page 3 sur 3'));
    await waitFor(() => expect(sessionRows()).toHaveLength(12));
    await act(async () => release());
    await new Promise((r) => setTimeout(r, 50));
    expect(sessionRows()).toHaveLength(12);
    expect(sessionRows()[0].dataset.sessionId).toBe('s60');
  });
});

describe('deleting a session', () => {
  beforeEach(() => {
    seedSessions(host, [
      { id: 'keep', boat: 'b1', start: '2024-03-16T09:00', end: '2024-03-16T10:00' },
      { id: 'drop', boat: 'b1', start: '2024-03-17T09:00', end: '2024-03-17T10:00', rowers: ['ra'] },
    ]);
  });

  it.each([
    ['a cancelled prompt', null, []],
    ['a wrong password', 'nope', ['Mot de passe incorrect']],
  ])('with %s nothing changes', async (_name, password, errors) => {
    const user = userEvent.setup();
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(2));
    await user.click(within(sessionRows()[0]).getByRole('button', { name: /^Supprimer la sortie / }));
    await answerPassword(user, password);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(error.mock.calls.map((c: unknown[]) => c[0])).toEqual(errors);
    expect(success).not.toHaveBeenCalled();
    expect(host.sql('SELECT id FROM session ORDER BY id')).toEqual([{ id: 'drop' }, { id: 'keep' }]);
  });

  it('with the right password the session and its rowers go and the page reloads', async () => {
    const user = userEvent.setup();
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(2));
    await user.click(within(sessionRows()[0]).getByRole('button', { name: /^Supprimer la sortie / }));
    await answerPassword(user, 'secret');
    await waitFor(() => expect(sessionRows().map((r) => r.dataset.sessionId)).toEqual(['keep']));
    expect(success).toHaveBeenCalledWith('La session a été supprimée');
    expect(host.sql('SELECT count(*) AS n FROM session_rowers')).toEqual([{ n: 0 }]);
  });

  it('a failed delete shows an error toast, no success toast, and the list is reloaded', async () => {
    const user = userEvent.setup();
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(2));
    host.failWhen((c) => c.cmd === 'plugin:sql|execute' && sqlOf(c).startsWith('delete'), 'database is locked');
    const selectsBefore = host.calls.filter((c) => c.cmd === 'plugin:sql|select').length;
    await user.click(within(sessionRows()[0]).getByRole('button', { name: /^Supprimer la sortie / }));
    await answerPassword(user, 'secret');
    await waitFor(() =>
      expect(error).toHaveBeenCalledWith('Erreur lors de la suppression de la session (database is locked)'),
    );
    expect(success).not.toHaveBeenCalled();
    await waitFor(() =>
      expect(host.calls.filter((c) => c.cmd === 'plugin:sql|select').length).toBeGreaterThan(selectsBefore + 1),
    );
    expect(sessionRows()).toHaveLength(2);
  });

  it('deleting the only session of the last page leaves the page number above the count', async () => {
    host.sql('DELETE FROM session');
    seedSessions(host, manySessions(25));
    const user = userEvent.setup();
    renderPage();
    await waitFor(() => expect(sessionRows()).toHaveLength(24));
    await user.click(nextButton());
    await waitFor(() => expect(sessionRows()).toHaveLength(1));
    await user.click(within(sessionRows()[0]).getByRole('button', { name: /^Supprimer la sortie / }));
    await answerPassword(user, 'secret');
    await waitFor(() => expect(pageLabel()).toBe('Page 2 sur 1'));
    expect(await screen.findByText('Aucune session')).toBeInTheDocument();
    expect(nextButton().closest('button')).toBeDisabled();
    expect(prevButton().closest('button')).toBeEnabled();
  });
});

describe('the export entry', () => {
  it('asks the password at every press; a wrong one leaves the dialog closed', async () => {
    const user = userEvent.setup();
    renderPage();
    await user.click(screen.getByRole('button', { name: 'Exporter' }));
    await answerPassword(user, 'nope');
    expect(error).toHaveBeenCalledWith('Mot de passe incorrect');
    expect(screen.queryByText("Exporter l'historique des sorties")).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Exporter' }));
    await answerPassword(user, 'secret');
    expect(await screen.findByText("Exporter l'historique des sorties")).toBeInTheDocument();
    expect(screen.getByLabelText('Depuis le')).toBeInTheDocument();
  });
});

describe('the incident list', () => {
  it('shows reports newest first, unknown boats and empty messages', async () => {
    const store = useIncidentStore.getState();
    store.addIncident({
      id: 'i1',
      message: 'Aviron cassé',
      sessionId: 's',
      datetime: '2024-03-17T08:00:00.000Z',
      boatId: 'b1',
    });
    store.addIncident({ id: 'i2', message: '', sessionId: 's', datetime: '2024-03-18T08:00:00.000Z', boatId: 'gone' });
    store.addIncident({
      id: 'i3',
      message: 'Plus ancien',
      sessionId: 's',
      datetime: '2024-03-01T08:00:00.000Z',
      boatId: 'b1',
    });
    renderPage();
    const panel = screen.getByRole('region', { name: 'Historique des incidents' });
    const rows = within(panel).getAllByRole('listitem');
    const day = (d: number) => new Date(2024, 2, d).toLocaleDateString();
    expect(rows.map((r) => r.textContent)).toEqual([
      `${day(18)}09:00NAME_NOT_FOUNDAucun message`,
      `${day(17)}09:00CygneAviron cassé`,
      `${day(1)}09:00CygnePlus ancien`,
    ]);
    act(() => useIncidentStore.getState().reset());
    expect(within(panel).getByText('Aucun incident')).toBeInTheDocument();
  });
});
