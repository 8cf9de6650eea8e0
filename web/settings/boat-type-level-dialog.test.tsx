import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { boatLevelConfigStore } from '@/model/boat-level-config-store';
import { BoatTypeLevelDialog } from './boat-type-level-dialog';

const configs = () => boatLevelConfigStore.getState().boatTypeLevelConfigs;
const optionCount = (label: string) => screen.getByLabelText<HTMLSelectElement>(label).options.length;

beforeEach(() => boatLevelConfigStore.getState().reset());

describe('BoatTypeLevelDialog', () => {
  it('lists the six typed boat types with an alert from 1 rower and no block', () => {
    render(<BoatTypeLevelDialog isOpen onOpenChange={() => {}} />);
    const rows = within(screen.getAllByRole('rowgroup')[1]).getAllByRole('row');
    expect(rows.map((row) => within(row).getAllByRole('cell')[0].textContent)).toEqual([
      '1x',
      '2x / 2-',
      '2+',
      '4x / 4-',
      '4+',
      '8x / 8+',
    ]);
    expect(screen.getByLabelText('Alerte 1x')).toHaveDisplayValue("à partir d'au moins 1 rameur(s)");
    expect(screen.getByLabelText('Bloquage 1x')).toHaveDisplayValue('ne pas bloquer');
    expect(optionCount('Alerte 1x')).toBe(2);
    expect(optionCount('Bloquage 8x / 8+')).toBe(10);
  });

  it('writes the changed threshold at once and keeps the other one', async () => {
    const user = userEvent.setup();
    render(<BoatTypeLevelDialog isOpen onOpenChange={() => {}} />);
    await user.selectOptions(screen.getByLabelText('Bloquage 4+'), "à partir d'au moins 3 rameur(s)");
    await user.selectOptions(screen.getByLabelText('Alerte 2+'), 'ne pas alerter');
    expect(configs().FOUR_ROWERS_COXED).toEqual({ alertFrom: 1, blockFrom: 3 });
    expect(configs().TWO_ROWERS_COXED).toEqual({ alertFrom: null, blockFrom: null });
    expect(Object.keys(configs())[2]).toBe('TWO_ROWERS_COXED');
  });

  it('resets every type but leaves the boats their minimal levels', async () => {
    const user = userEvent.setup();
    boatLevelConfigStore.getState().updateBoatTypeLevelConfigs('ONE_ROWER_COXLESS', { alertFrom: null, blockFrom: 1 });
    boatLevelConfigStore
      .getState()
      .upsertBoatLevelConfig('b1', { minimalRowerCategory: 'J16', minimalRowerType: null });
    render(<BoatTypeLevelDialog isOpen onOpenChange={() => {}} />);
    await user.click(screen.getByRole('button', { name: 'Réinitialiser la configuration des types de bateaux' }));
    expect(configs().ONE_ROWER_COXLESS).toEqual({ alertFrom: 1, blockFrom: null });
    expect(boatLevelConfigStore.getState().boatLevelConfigs).toHaveLength(1);
    expect(screen.getByLabelText('Alerte 1x')).toHaveDisplayValue("à partir d'au moins 1 rameur(s)");
  });

  it('skips stored entries that are not typed boat types', () => {
    boatLevelConfigStore.setState({
      boatTypeLevelConfigs: {
        OTHER: { alertFrom: 1, blockFrom: 1 },
        CANOE: { alertFrom: 1, blockFrom: null },
      } as never,
    });
    render(<BoatTypeLevelDialog isOpen onOpenChange={() => {}} />);
    expect(within(screen.getAllByRole('rowgroup')[1]).queryAllByRole('row')).toEqual([]);
  });
});
