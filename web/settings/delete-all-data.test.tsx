import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useIncidentStore } from '@/model/incident-store';
import { useOnboardingStore } from '@/model/onboarding-store';
import { boatLevelConfigStore } from '@/model/boat-level-config-store';
import { sha256Hex } from '@/shell/use-admin';
import { toast as sonnerToast } from 'sonner';
import { Toaster } from '@/shell/toast';
import { resetDatabaseForTests } from '@/database/database';
import { DeleteAllDataForm, confirmationSentence } from './delete-all-data-form';
import { deferred, installFakeHost, type HostHandler, type InstalledFakeHost } from '@/bridge/testing/fake-host';

const password = 'secret';

/** A logbook host: load answers its string, selects find nothing, executes change one row. */
const sqlHost =
  (onExecute: (query: string) => unknown = () => [1, 0]): HostHandler =>
  (command, args) => {
    if (command === 'plugin:sql|load') return args.db;
    if (command === 'plugin:sql|select') return [];
    if (command === 'plugin:sql|execute') return onExecute(args.query);
    throw new Error(`unexpected ${command}`);
  };

let host: InstalledFakeHost | undefined;
afterEach(() => {
  sonnerToast.dismiss();
  host?.remove();
  vi.restoreAllMocks();
});

beforeEach(() => {
  resetDatabaseForTests();
  useClubOverviewStore.getState().setClubOverview({
    club: { password: sha256Hex(password) },
    boats: [{ id: 'boat-1', name: 'Skiff' }],
    routes: [],
    rowers: [],
  });
  useClubOverviewStore.getState().setCoachNote('Gilets obligatoires');
  useIncidentStore.getState().reset();
  useIncidentStore.getState().addIncident({
    id: 'incident-1',
    message: 'coque',
    sessionId: 's',
    datetime: '2024-01-01T10:00:00.000Z',
    boatId: 'boat-1',
  });
  boatLevelConfigStore.getState().reset();
  boatLevelConfigStore
    .getState()
    .upsertBoatLevelConfig('boat-1', { minimalRowerCategory: 'J16', minimalRowerType: null });
  useOnboardingStore.getState().setOnboarded(true);
});

function renderForm() {
  const user = userEvent.setup();
  render(
    <>
      <DeleteAllDataForm />
      <Toaster />
    </>,
  );
  const button = () => screen.getByRole('button', { name: /Supprimer toutes mes données/ });
  const fill = async (sentence: string, typed: string) => {
    const area = screen.getByRole('textbox');
    await user.clear(area);
    if (sentence)
      await user.type(
        area,
        sentence.replace(/[{[]/g, (c) => c + c),
      );
    const field = screen.getByLabelText('Renseignez le mot de passe admin');
    await user.clear(field);
    if (typed) await user.type(field, typed);
  };
  return { user, button, fill };
}

const deletes = () =>
  host!.calls.filter((c) => c.cmd === 'plugin:sql|execute' && /^delete/i.test((c.payload as { query: string }).query));

describe('DeleteAllDataForm', () => {
  it.each([
    ['a trailing blank', `${confirmationSentence} `, password],
    ['another case', confirmationSentence.toUpperCase(), password],
    ['one letter less', confirmationSentence.slice(0, -1), password],
    ['a wrong password', confirmationSentence, 'Secret'],
    ['no password', confirmationSentence, ''],
  ])('keeps the button disabled with %s', async (_case, sentence, typed) => {
    host = installFakeHost(sqlHost());
    const { button, fill } = renderForm();
    await fill(sentence, typed);
    expect(button()).toBeDisabled();
  });

  it('empties both logbook tables, then resets every store and the first-run flag', async () => {
    host = installFakeHost(sqlHost());
    const { user, button, fill } = renderForm();
    await fill(confirmationSentence, password);
    expect(button()).toBeEnabled();
    await user.click(button());

    await vi.waitFor(() => expect(useOnboardingStore.getState().isOnboarded).toBe(false));
    expect(deletes().map((c) => c.payload)).toEqual([
      { db: 'sqlite:main.db', query: 'delete from "session"', values: [] },
      { db: 'sqlite:main.db', query: 'delete from "session_rowers"', values: [] },
    ]);
    expect(useClubOverviewStore.getState().clubOverview).toEqual({
      club: { password: '' },
      boats: [],
      routes: [],
      rowers: [],
    });
    expect(useClubOverviewStore.getState().coachNote).toBe('');
    expect(useIncidentStore.getState().incidents).toEqual([]);
    expect(boatLevelConfigStore.getState().boatLevelConfigs).toEqual([]);
  });

  it('resets nothing when a delete fails, and says so', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    host = installFakeHost(
      sqlHost((query) => {
        if (query.startsWith('delete from "session_rowers"'))
          throw 'error returned from database: (code: 5) database is locked';
        return [1, 0];
      }),
    );
    const { user, button, fill } = renderForm();
    await fill(confirmationSentence, password);
    await user.click(button());

    expect(
      await screen.findByText(
        "Les données n'ont pas pu être supprimées : error returned from database: (code: 5) database is locked",
      ),
    ).toBeInTheDocument();
    expect(useOnboardingStore.getState().isOnboarded).toBe(true);
    expect(useClubOverviewStore.getState().clubOverview.boats).toHaveLength(1);
    expect(useClubOverviewStore.getState().coachNote).toBe('Gilets obligatoires');
    expect(useIncidentStore.getState().incidents).toHaveLength(1);
    expect(boatLevelConfigStore.getState().boatLevelConfigs).toHaveLength(1);
    expect(button()).toBeEnabled();
  });

  it('resets nothing when the logbook cannot be opened, with only the opening toast', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    host = installFakeHost((command) => {
      if (command === 'plugin:sql|load') throw 'unable to open database file';
      return null;
    });
    const { user, button, fill } = renderForm();
    await fill(confirmationSentence, password);
    await user.click(button());
    expect(await screen.findByText('Failed to load database')).toBeInTheDocument();
    expect(screen.queryByText(/Les données n'ont pas pu être supprimées/)).toBeNull();
    expect(deletes()).toEqual([]);
    expect(useOnboardingStore.getState().isOnboarded).toBe(true);
    expect(useClubOverviewStore.getState().clubOverview.boats).toHaveLength(1);
  });

  it('shows its loading state while deleting, so a second click starts nothing', async () => {
    const firstDelete = deferred<unknown>();
    host = installFakeHost(sqlHost((query) => (query === 'delete from "session"' ? firstDelete.promise : [1, 0])));
    const { user, button, fill } = renderForm();
    await fill(confirmationSentence, password);
    await user.click(button());
    await vi.waitFor(() => expect(deletes()).toHaveLength(1));
    expect(button()).toBeDisabled();
    await user.click(button());
    firstDelete.resolve([3, 0]);
    await vi.waitFor(() => expect(useOnboardingStore.getState().isOnboarded).toBe(false));
    expect(deletes()).toHaveLength(2);
  });
});
