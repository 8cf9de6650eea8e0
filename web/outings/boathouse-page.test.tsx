// The boathouse page and its start dialog, driven by role and label over the real stores.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useSessionStore } from '@/model/session-store';
import { boatLevelConfigStore } from '@/model/boat-level-config-store';
import { BoatType, type Boat, type Rower } from '@/model/types';
import { AlertModalHost } from '@/shell/modal-dialogs';
import { BoathousePage, formatReturnTime } from './boathouse-page';
import { StartSessionUseCase } from './start-session-use-case';

const rowers: Rower[] = [
  { id: 'r-alice', name: 'Alice', category: 'Senior', type: 'competitor' },
  { id: 'r-bob', name: 'Bob', category: 'J14', type: 'recreational' },
  { id: 'r-chloe', name: 'Chloé', category: 'Senior' },
  { id: 'r-eloise', name: 'Éloïse' },
  { id: 'r-elsa', name: 'Elsa' },
  { id: 'r-emile', name: 'Emile' },
  { id: 'r-estelle', name: 'Estelle' },
  { id: 'r-zoe', name: 'Zoé Bel' },
];

const boats: Boat[] = [
  { id: 'b-skiff', name: 'Skiff', isInMaintenance: false, type: BoatType.ONE_ROWER_COXLESS },
  { id: 'b-double', name: 'Double', isInMaintenance: false, type: BoatType.TWO_ROWERS_COXED },
  { id: 'b-quatre', name: 'Quatre', isInMaintenance: false, type: BoatType.FOUR_ROWERS_COXED },
  { id: 'b-paddle', name: 'paddle', isInMaintenance: false, type: BoatType.OTHER },
  { id: 'b-kayak', name: 'Kayak', isInMaintenance: false, type: BoatType.OTHER },
  { id: 'b-yole', name: 'Aaa yole', isInMaintenance: false },
  { id: 'b-repair', name: 'Réparé', isInMaintenance: true, type: BoatType.ONE_ROWER_COXLESS },
];

const NOW = new Date(2024, 2, 17, 9, 5, 30);

function seed(extra: Partial<{ boats: Boat[]; coachNote: string }> = {}) {
  useClubOverviewStore.getState().setClubOverview({
    club: { password: '' },
    boats: extra.boats ?? boats,
    routes: [{ id: 'route-lac', name: 'Tour du lac' }],
    rowers,
  });
  useClubOverviewStore.getState().setCoachNote(extra.coachNote ?? '');
}

const putOnWater = (boat: { id: string; name: string }, crew: Rower[], more: Record<string, unknown> = {}) =>
  act(() =>
    useSessionStore.getState().startSession({
      boat,
      route: null,
      rowers: crew,
      startDateTime: new Date(2024, 2, 17, 8, 0).toISOString(),
      comment: '',
      ...more,
    }),
  );

const panel = (name: RegExp) => screen.getByRole('region', { name });
const available = () => panel(/^Bateaux disponibles$/);
const onWater = () => panel(/^Bateaux en cours d'utilisation$/);
const section = (within_: HTMLElement, label: string) => within(within_).getByRole('group', { name: label });

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ['Date'] });
  vi.setSystemTime(NOW);
  useClubOverviewStore.getState().reset();
  useSessionStore.getState().reset();
  boatLevelConfigStore.getState().reset();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('BoathousePage', () => {
  it('shows the five sections with 0 and the empty line in both panels when the club has no boat', () => {
    seed({ boats: [] });
    render(<BoathousePage />);
    for (const p of [available(), onWater()]) {
      const headers = within(p).getAllByRole('heading', { level: 3 });
      expect(headers.map((h) => h.textContent)).toEqual([
        '1x0',
        '2x / 2-0',
        '4x / 4- / 4+0',
        '8x / 8+0',
        'Autre / Non classé0',
      ]);
      expect(within(p).getAllByText('Aucun bateau à afficher')).toHaveLength(5);
    }
  });

  it('sorts boats into their sections, the typeless after the OTHER ones', () => {
    seed();
    render(<BoathousePage />);
    expect(within(section(available(), '2x / 2-')).getByText('Double')).toBeInTheDocument();
    expect(within(section(available(), '4x / 4- / 4+')).getByText('Quatre')).toBeInTheDocument();
    const other = section(available(), 'Autre / Non classé');
    expect(
      within(other)
        .getAllByRole('listitem')
        .map((li) => li.textContent),
    ).toEqual(['paddle', 'Kayak', 'Aaa yole']);
    expect(within(other).getByRole('heading').textContent).toBe('Autre / Non classé3');
  });

  it.each([
    ['PADDLE', 'Autre / Non classé', '1 / 3', ['paddle']],
    ['e', '1x', '0 / 2', []],
    ['Kayak', '1x', '0 / 2', []],
    ['Réparé', '1x', '1 / 2', ['Réparé']],
    ['aa ', 'Autre / Non classé', '1 / 3', ['Aaa yole']],
  ])('searching %j shows in %s the count %s', async (search, label, count, names) => {
    seed();
    render(<BoathousePage />);
    const user = userEvent.setup();
    await user.type(within(available()).getByLabelText('Rechercher :'), search);
    const s = section(available(), label);
    expect(within(s).getByRole('heading').textContent).toBe(`${label}${count}`);
    expect(
      within(s)
        .queryAllByRole('listitem')
        .map((li) => li.textContent),
    ).toEqual(names);
    if (names.length === 0) {
      expect(within(s).getByText(`Aucun bateau à afficher pour la recherche "${search}"`)).toBeInTheDocument();
    }
    // The other panel keeps its own, empty, search.
    expect(within(onWater()).getAllByText('Aucun bateau à afficher')).toHaveLength(5);
  });

  it('shows a boat on the water with its route, return time and crew, and a free one in maintenance greyed', async () => {
    seed();
    render(<BoathousePage />);
    await putOnWater({ id: 'b-quatre', name: 'Quatre' }, [rowers[0], rowers[1]], {
      route: { id: 'route-lac', name: 'Tour du lac' },
      estimatedEndDateTime: new Date(2024, 2, 17, 10, 30).toISOString(),
    });
    const row = within(onWater()).getByRole('button', { name: /Quatre/ });
    expect(row).toHaveTextContent('Direction "Tour du lac" - Retour prévu à 10:30');
    expect(row).toHaveTextContent('Alice, Bob');
    expect(within(available()).queryByText('Quatre')).not.toBeInTheDocument();

    const repair = within(available()).getByText('Réparé');
    expect(repair.closest('li')).toHaveAttribute('aria-disabled', 'true');
    expect(within(available()).queryByRole('button', { name: 'Réparé' })).not.toBeInTheDocument();
  });

  it('keeps listing a boat archived while on the water, so it can be brought back', async () => {
    seed();
    render(<BoathousePage />);
    await putOnWater({ id: 'b-skiff', name: 'Skiff' }, [rowers[0]]);
    act(() => useClubOverviewStore.getState().archiveBoat('b-skiff'));
    expect(within(available()).queryByText('Skiff')).not.toBeInTheDocument();
    const user = userEvent.setup();
    await user.click(within(onWater()).getByRole('button', { name: /Skiff/ }));
    expect(await screen.findByRole('dialog', { name: 'Terminer une sortie' })).toBeInTheDocument();
  });

  it('shows the level badges of an available boat', () => {
    seed();
    boatLevelConfigStore
      .getState()
      .upsertBoatLevelConfig('b-skiff', { minimalRowerCategory: 'Senior', minimalRowerType: null });
    boatLevelConfigStore.getState().upsertBoatLevelConfig('b-double', {
      minimalRowerCategory: 'J16',
      minimalRowerType: 'competitor',
    });
    render(<BoathousePage />);
    const badges = (name: string) =>
      Array.from(
        within(available())
          .getByRole('button', { name: new RegExp(`^${name}`) })
          .querySelectorAll('.rounded-full'),
      ).map((badge) => badge.textContent);
    expect(badges('Skiff')).toEqual(['Senior']);
    expect(badges('Double')).toEqual(['Bateau de compétition', 'À partir de J16']);
    expect(badges('Quatre')).toEqual([]);
  });

  it('shows the coach note, even of blanks only, and opens it whole in an alert', async () => {
    seed({ coachNote: 'Vent fort cet après-midi' });
    render(
      <>
        <BoathousePage />
        <AlertModalHost />
      </>,
    );
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Note du coach : Vent fort cet après-midi' }));
    expect(await screen.findByRole('button', { name: 'OK' })).toBeInTheDocument();
    expect(screen.getAllByText('Vent fort cet après-midi', { exact: false })).toHaveLength(2);
    await user.click(screen.getByRole('button', { name: 'OK' }));
    act(() => useClubOverviewStore.getState().setCoachNote('   '));
    expect(screen.getByText('Note du coach')).toBeInTheDocument();
    act(() => useClubOverviewStore.getState().setCoachNote(''));
    expect(screen.queryByText('Note du coach')).not.toBeInTheDocument();
  });

  it.each([
    [new Date(2024, 2, 17, 7, 0), 'à 07:00'],
    [new Date(2024, 2, 18, 0, 30), 'demain à 00:30'],
    [new Date(2024, 2, 16, 18, 0), 'le 16/03/2024 18:00'],
    [new Date(2024, 2, 20, 9, 5), 'le 20/03/2024 09:05'],
  ])('formats a return at %s as %j', (date, text) => {
    expect(formatReturnTime(date.toISOString())).toBe(text);
  });
});

describe('the start dialog', () => {
  const openStart = async (boatName: string) => {
    const user = userEvent.setup();
    await user.click(within(available()).getByRole('button', { name: new RegExp(`^${boatName}`) }));
    return { user, dialog: screen.getByRole('dialog', { name: 'Commencer une sortie' }) };
  };

  const chooseRower = async (
    user: ReturnType<typeof userEvent.setup>,
    dialog: HTMLElement,
    typed: string,
    label: string,
  ) => {
    await user.type(within(dialog).getByLabelText('Rameurs'), typed);
    await user.click(await within(dialog).findByText(label, { selector: '[id*="option"]' }));
  };

  it('opens with the clicked boat, the current minute and no rowers, and refuses an empty crew', async () => {
    seed();
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Double');
    expect(within(dialog).getByLabelText('Bateau')).toHaveValue('b-double');
    expect(within(dialog).getByLabelText('Parcours')).toHaveValue('null');
    expect(within(dialog).getByLabelText('Date et heure du début')).toHaveValue('2024-03-17T09:05');
    expect(within(dialog).getByLabelText('Durée estimée')).toHaveValue('na');
    expect(within(dialog).getByRole('option', { name: 'Réparé' })).toBeDisabled();
    await user.click(within(dialog).getByRole('button', { name: 'Commencer la sortie' }));
    expect(await within(dialog).findByText('Veuillez sélectionner au moins un rameur')).toBeInTheDocument();
    expect(useSessionStore.getState().session).toEqual([]);
  });

  it('lists at most five matching rowers, those starting with the text first, accents ignored', async () => {
    seed();
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Double');
    await user.type(within(dialog).getByLabelText('Rameurs'), 'e');
    const options = within(dialog)
      .getAllByText(/./, { selector: '[id*="option"]' })
      .map((o) => o.textContent);
    expect(options).toEqual(['Éloïse', 'Elsa', 'Emile', 'Estelle', 'Alice (Senior - Compétiteur)']);
  });

  const chosenRowerIds = (dialog: HTMLElement) =>
    [...dialog.querySelectorAll<HTMLInputElement>('input[name="rowersIds"]')].map((input) => input.value);

  // The menu draws five rowers: what the keys highlight and Enter takes is always one of those.
  it.each([
    ['C', '{Enter}', 'r-chloe'],
    ['e', '{Enter}', 'r-eloise'],
    ['e', '{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}{Enter}', 'r-alice'],
    ['e', '{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}{Enter}', 'r-eloise'],
    ['e', '{ArrowUp}{Enter}', 'r-alice'],
  ])('typing "%s" then %s chooses %s', async (typed, keys, chosen) => {
    seed();
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Double');
    await user.type(within(dialog).getByLabelText('Rameurs'), typed);
    await user.keyboard(keys);
    expect(chosenRowerIds(dialog)).toEqual([chosen]);
  });

  it('leaves a chosen rower out of the five, so the next five are drawn and taken', async () => {
    seed();
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Double');
    await user.type(within(dialog).getByLabelText('Rameurs'), 'e{Enter}');
    await user.type(within(dialog).getByLabelText('Rameurs'), 'e');
    const options = within(dialog)
      .getAllByText(/./, { selector: '[id*="option"]' })
      .map((o) => o.textContent);
    expect(options).toEqual(['Elsa', 'Emile', 'Estelle', 'Alice (Senior - Compétiteur)', 'Chloé (Senior)']);
    await user.keyboard('{ArrowUp}{Enter}');
    expect(chosenRowerIds(dialog)).toEqual(['r-eloise', 'r-chloe']);
  });

  it('starts a session through the count confirmation and moves the boat to the water', async () => {
    seed();
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Skiff');
    await chooseRower(user, dialog, 'ali', 'Alice (Senior - Compétiteur)');
    await chooseRower(user, dialog, 'bob', 'Bob (J14 - Loisir)');
    await user.selectOptions(within(dialog).getByLabelText('Durée estimée'), '90');
    await user.type(within(dialog).getByLabelText('Commentaire'), 'vent');
    await user.click(within(dialog).getByRole('button', { name: 'Commencer la sortie' }));

    const overlay = await screen.findByRole('alertdialog', { name: 'Vérification de la sortie' });
    expect(overlay).toHaveTextContent('Vous avez renseigné 2 rameur(s).');
    expect(overlay).toHaveTextContent('Le bateau "Skiff" nécessite 1 rameur(s).');
    expect(overlay).toHaveTextContent('Souhaitez-vous tout de même continuer ?');
    await user.click(within(overlay).getByRole('button', { name: 'Commencer la sortie' }));

    expect(await within(onWater()).findByRole('button', { name: /Skiff/ })).toHaveTextContent('Alice, Bob');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    const [session] = useSessionStore.getState().session;
    expect(session).toMatchObject({
      boat: { id: 'b-skiff', name: 'Skiff' },
      route: null,
      startDateTime: new Date(2024, 2, 17, 9, 5).toISOString(),
      estimatedEndDateTime: new Date(2024, 2, 17, 10, 35).toISOString(),
      comment: 'vent',
    });
  });

  it('offers only to correct a level block, and a correction goes back to the filled form', async () => {
    seed();
    boatLevelConfigStore
      .getState()
      .upsertBoatLevelConfig('b-skiff', { minimalRowerCategory: 'Senior', minimalRowerType: null });
    boatLevelConfigStore
      .getState()
      .updateBoatTypeLevelConfigs(BoatType.ONE_ROWER_COXLESS, { alertFrom: 1, blockFrom: 1 });
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Skiff');
    expect(within(dialog).getByText(/Il est nécessaire de sélectionner au moins 1 rameur\(s\)/)).toBeInTheDocument();
    await chooseRower(user, dialog, 'bob', 'Bob (J14 - Loisir)');
    await user.click(within(dialog).getByRole('button', { name: 'Commencer la sortie' }));

    const overlay = await screen.findByRole('alertdialog', { name: 'Vérification de la sortie' });
    expect(overlay).toHaveTextContent("1 rameur n'a pas le niveau requis pour ce bateau.");
    expect(overlay).not.toHaveTextContent('Souhaitez-vous');
    expect(within(overlay).queryByRole('button', { name: 'Commencer la sortie' })).not.toBeInTheDocument();
    await user.click(within(overlay).getByRole('button', { name: 'Corriger les informations' }));
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
    expect(within(dialog).getByText('Bob (J14 - Loisir)')).toBeInTheDocument();
    expect(useSessionStore.getState().session).toEqual([]);
  });

  it('names the rowers already out, then starts when the user goes on', async () => {
    seed();
    render(<BoathousePage />);
    await putOnWater({ id: 'b-quatre', name: 'Quatre' }, [rowers[1], rowers[0]]);
    const { user, dialog } = await openStart('Double');
    for (const [typed, label] of [
      ['ali', 'Alice (Senior - Compétiteur)'],
      ['bob', 'Bob (J14 - Loisir)'],
      ['chl', 'Chloé (Senior)'],
    ]) {
      await chooseRower(user, dialog, typed, label);
    }
    await user.click(within(dialog).getByRole('button', { name: 'Commencer la sortie' }));
    const overlay = await screen.findByRole('alertdialog', { name: 'Vérification de la sortie' });
    expect(overlay).toHaveTextContent('Alice et Bob ont déjà commencé une autre sortie.');
    await user.click(within(overlay).getByRole('button', { name: 'Commencer la sortie' }));
    expect(await within(onWater()).findByRole('button', { name: /Double/ })).toBeInTheDocument();
  });

  it('shows an error line for a refusal that asks nothing, and keeps the values', async () => {
    seed();
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Kayak');
    await chooseRower(user, dialog, 'ali', 'Alice (Senior - Compétiteur)');
    // The boat leaves the club while the form is open.
    act(() =>
      useClubOverviewStore.getState().setClubOverview({ club: { password: '' }, boats: [], routes: [], rowers }),
    );
    await user.click(within(dialog).getByRole('button', { name: 'Commencer la sortie' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent(/^BOAT_NOT_FOUND: BOAT_NOT_FOUND$/);
    expect(within(dialog).getByText('Alice (Senior - Compétiteur)')).toBeInTheDocument();
  });

  it('starts a boat only once when the start button is pressed twice in a row', async () => {
    seed();
    const execute = vi.spyOn(StartSessionUseCase.prototype, 'execute');
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Kayak');
    await chooseRower(user, dialog, 'ali', 'Alice (Senior - Compétiteur)');
    await user.dblClick(within(dialog).getByRole('button', { name: 'Commencer la sortie' }));
    await within(onWater()).findByRole('button', { name: /Kayak/ });
    expect(execute).toHaveBeenCalledTimes(1);
    expect(useSessionStore.getState().session).toHaveLength(1);
  });

  it.each([
    [BoatType.FOUR_ROWERS_COXLESS, 2, 'au moins 3 rameur(s)'],
    [BoatType.FOUR_ROWERS_COXLESS, 5, null],
    [BoatType.FOUR_ROWERS_COXLESS, null, null],
    [BoatType.OTHER, 1, null],
  ])('for a %s boat with blockFrom %s the hint reads %s', async (type, blockFrom, hint) => {
    seed({ boats: [{ id: 'b-x', name: 'Bateau X', isInMaintenance: false, type }] });
    if (type !== BoatType.OTHER) {
      boatLevelConfigStore.getState().updateBoatTypeLevelConfigs(type, { alertFrom: 1, blockFrom });
    }
    render(<BoathousePage />);
    const { dialog } = await openStart('Bateau X');
    const line = within(dialog).queryByText(/^Il est nécessaire de sélectionner au moins/);
    if (hint === null) expect(line).not.toBeInTheDocument();
    else
      expect(line).toHaveTextContent(
        `Il est nécessaire de sélectionner au moins 3 rameur(s) ayant au moins les niveaux requis pour ce bateau.`,
      );
  });

  it('shows the level scales of a boat with only a minimal type, its category at "Aucun"', async () => {
    seed();
    boatLevelConfigStore
      .getState()
      .upsertBoatLevelConfig('b-quatre', { minimalRowerCategory: null, minimalRowerType: 'competitor' });
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Quatre');
    expect(within(dialog).getByRole('option', { name: 'Quatre (Compétiteur)' })).toBeInTheDocument();
    const selected = () =>
      Array.from(dialog.querySelectorAll('[data-selected="true"]')).map((cell) => cell.textContent);
    expect(selected()).toEqual(['Niv 2Compétiteur', 'Niv 0Aucun']);
    await user.selectOptions(within(dialog).getByLabelText('Bateau'), 'b-double');
    expect(selected()).toEqual([]);
  });

  it('starts without route after choosing one and then "Aucun parcours", and offers no route field without routes', async () => {
    seed();
    render(<BoathousePage />);
    const { user, dialog } = await openStart('Kayak');
    await user.selectOptions(within(dialog).getByLabelText('Parcours'), 'route-lac');
    await user.selectOptions(within(dialog).getByLabelText('Parcours'), 'null');
    await chooseRower(user, dialog, 'ali', 'Alice (Senior - Compétiteur)');
    await user.click(within(dialog).getByRole('button', { name: 'Commencer la sortie' }));
    await within(onWater()).findByRole('button', { name: /Kayak/ });
    expect(useSessionStore.getState().session[0].route).toBeNull();

    act(() =>
      useClubOverviewStore.getState().setClubOverview({ ...useClubOverviewStore.getState().clubOverview, routes: [] }),
    );
    const again = await openStart('paddle');
    expect(within(again.dialog).queryByLabelText('Parcours')).not.toBeInTheDocument();
  });

  it('shows the defaults again when reopened after Annuler', async () => {
    seed();
    render(<BoathousePage />);
    let { user, dialog } = await openStart('Double');
    await user.type(within(dialog).getByLabelText('Commentaire'), 'brouillon');
    await user.click(within(dialog).getByRole('button', { name: 'Annuler' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    vi.setSystemTime(new Date(2024, 2, 17, 9, 42));
    ({ user, dialog } = await openStart('Double'));
    expect(within(dialog).getByLabelText('Commentaire')).toHaveValue('');
    expect(within(dialog).getByLabelText('Date et heure du début')).toHaveValue('2024-03-17T09:42');
  });
});
