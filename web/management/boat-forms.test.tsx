import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { boatLevelConfigStore } from '@/model/boat-level-config-store';
import { toast as sonnerToast } from 'sonner';
import { Toaster } from '@/shell/toast';
import { AddBoatsDialog } from './add-boats-dialog';
import { BoatLevelForm } from './boat-level-dialog';

// Toasts live in a module-wide list: clear them so one case never sees another's.
afterEach(() => sonnerToast.dismiss());

beforeEach(() => {
  useClubOverviewStore.getState().reset();
  boatLevelConfigStore.getState().reset();
});

describe('AddBoatsDialog', () => {
  it('adds the trimmed names with the chosen type, then offers "Autre" again', async () => {
    const user = userEvent.setup();
    render(
      <>
        <AddBoatsDialog />
        <Toaster />
      </>,
    );
    await user.click(screen.getByRole('button', { name: /Ajouter des bateaux/ }));
    await user.type(screen.getByLabelText(/un par ligne/), ' Mouette {enter}{enter}Goéland');
    await user.selectOptions(screen.getByLabelText('Importer en tant que'), '2+');
    await user.click(screen.getByRole('button', { name: 'Ajouter le ou les bateaux' }));

    const boats = useClubOverviewStore.getState().clubOverview.boats;
    expect(boats.map(({ name, type, isInMaintenance }) => ({ name, type, isInMaintenance }))).toEqual([
      { name: 'Mouette', type: 'TWO_ROWERS_COXED', isInMaintenance: false },
      { name: 'Goéland', type: 'TWO_ROWERS_COXED', isInMaintenance: false },
    ]);
    expect(screen.getByLabelText('Importer en tant que')).toHaveValue('OTHER');
    expect(screen.getByLabelText(/un par ligne/)).toHaveValue('');
    expect(await screen.findByText('Tous les bateaux ont été ajoutés')).toBeInTheDocument();
  });

  it('adds nothing from blank lines, says so and keeps the text', async () => {
    const user = userEvent.setup();
    render(
      <>
        <AddBoatsDialog />
        <Toaster />
      </>,
    );
    await user.click(screen.getByRole('button', { name: /Ajouter des bateaux/ }));
    await user.type(screen.getByLabelText(/un par ligne/), '  {enter} ');
    await user.click(screen.getByRole('button', { name: 'Ajouter le ou les bateaux' }));
    expect(useClubOverviewStore.getState().clubOverview.boats).toEqual([]);
    expect(await screen.findByText("Aucun bateau n'a été ajouté")).toBeInTheDocument();
    expect(screen.getByLabelText(/un par ligne/)).toHaveValue('  \n ');
  });
});

describe('BoatLevelForm', () => {
  const levels = () => boatLevelConfigStore.getState().boatLevelConfigs;

  it('offers the level scales with their orders', () => {
    render(<BoatLevelForm boatId="b1" />);
    const texts = (label: string) =>
      Array.from(screen.getByLabelText<HTMLSelectElement>(label).options).map((o) => o.textContent);
    expect(texts('Catégorie de rameur minimale')).toEqual([
      '0 - Aucune catégorie minimale',
      '1 - J10',
      '2 - J12',
      '3 - J14',
      '4 - J16',
      '5 - J18',
      '7 - Senior',
    ]);
    expect(texts('Type de rameur minimale')).toEqual(['0 - Aucun type minimal', '1 - Loisir', '2 - Compétiteur']);
  });

  it('stores a minimal category alone, then removes the entry when both are back to none', async () => {
    const user = userEvent.setup();
    render(
      <>
        <BoatLevelForm boatId="b1" />
        <Toaster />
      </>,
    );
    const submit = screen.getByRole('button', { name: 'Mettre à jour la configuration' });
    expect(submit).toBeDisabled();

    await user.selectOptions(screen.getByLabelText('Catégorie de rameur minimale'), 'J16');
    await user.click(submit);
    expect(levels()).toEqual([{ boatId: 'b1', minimalRowerCategory: 'J16', minimalRowerType: null }]);
    expect(submit).toBeDisabled();

    await user.selectOptions(screen.getByLabelText('Catégorie de rameur minimale'), 'null');
    await user.click(submit);
    expect(levels()).toEqual([]);
    expect(await screen.findAllByText('Configuration mise à jour')).not.toHaveLength(0);
  });

  it('starts from the stored entry', () => {
    boatLevelConfigStore
      .getState()
      .upsertBoatLevelConfig('b1', { minimalRowerCategory: null, minimalRowerType: 'competitor' });
    render(<BoatLevelForm boatId="b1" />);
    expect(screen.getByLabelText('Catégorie de rameur minimale')).toHaveValue('null');
    expect(screen.getByLabelText('Type de rameur minimale')).toHaveValue('competitor');
  });
});
