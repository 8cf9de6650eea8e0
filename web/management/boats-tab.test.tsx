import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Boat } from '@/model/types';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { ConfirmModalHost, PromptModalHost } from '@/shell/modal-dialogs';
import { toast as sonnerToast } from 'sonner';
import { Toaster } from '@/shell/toast';
import { BoatsTab } from './boats-tab';

// Toasts live in a module-wide list: clear them so one case never sees another's.
afterEach(() => sonnerToast.dismiss());

const seed = (boats: Boat[]) =>
  useClubOverviewStore.getState().setClubOverview({ club: { password: '' }, boats, routes: [], rowers: [] });
const boats = () => useClubOverviewStore.getState().clubOverview.boats;
/** The list read top to bottom: "#label" for a group header, the name for a boat. */
const listing = () =>
  screen
    .queryAllByRole('heading', { level: 3 })
    .concat(screen.queryAllByRole('article'))
    .sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1))
    .map((el) => (el.tagName === 'H3' ? `#${el.textContent}` : el.getAttribute('aria-label')));

function renderTab() {
  const user = userEvent.setup();
  render(
    <>
      <BoatsTab />
      <ConfirmModalHost />
      <PromptModalHost />
      <Toaster />
    </>,
  );
  return user;
}

const row = (name: string) => within(screen.getByRole('article', { name }));

beforeEach(() => useClubOverviewStore.getState().reset());

describe('BoatsTab', () => {
  it('groups by type, typeless boats under "Autre" with the OTHER boats, in name order', () => {
    seed([
      { id: '1', name: 'zèbre', type: 'OTHER' },
      { id: '2', name: 'Alpha' },
      { id: '3', name: 'Yole', type: 'FOUR_ROWERS_COXED' },
      { id: '4', name: 'Skiff', type: 'ONE_ROWER_COXLESS' },
      { id: '5', name: 'Old', type: 'ONE_ROWER_COXLESS', archivedAt: '2024-01-01T00:00:00.000Z' },
    ]);
    renderTab();
    expect(listing()).toEqual(['#1x', 'Skiff', '#4+', 'Yole', '#Autre', 'Alpha', 'zèbre']);
    expect(row('Alpha').getByRole('combobox', { name: 'Type de bateau' })).toHaveValue('OTHER');
  });

  it('moves a boat to its new group when its type is chosen', async () => {
    seed([{ id: '1', name: 'Alpha' }]);
    const user = renderTab();
    await user.selectOptions(row('Alpha').getByRole('combobox', { name: 'Type de bateau' }), '2+');
    expect(boats()[0].type).toBe('TWO_ROWERS_COXED');
    expect(listing()).toEqual(['#2+', 'Alpha']);
  });

  it('searches without headers when nothing matches', async () => {
    seed([{ id: '1', name: 'Hélios', type: 'OTHER' }]);
    const user = renderTab();
    await user.type(screen.getByRole('searchbox'), 'helio');
    expect(listing()).toEqual(['#Autre', 'Hélios']);
    await user.type(screen.getByRole('searchbox'), 'zz');
    expect(listing()).toEqual([]);
  });

  it('switches maintenance in and out', async () => {
    seed([{ id: '1', name: 'Skiff', type: 'ONE_ROWER_COXLESS' }]);
    const user = renderTab();
    const button = () => row('Skiff').getByRole('button', { name: 'Maintenance' });
    expect(button()).toHaveAttribute('aria-pressed', 'false');
    await user.click(button());
    expect(boats()[0].isInMaintenance).toBe(true);
    expect(button()).toHaveAttribute('aria-pressed', 'true');
    await user.click(button());
    expect(boats()[0].isInMaintenance).toBe(false);
  });

  it('renames from the current name, and a blank answer changes nothing', async () => {
    seed([{ id: '1', name: 'Skiff', type: 'ONE_ROWER_COXLESS' }]);
    const user = renderTab();
    const rename = async (text: string) => {
      await user.click(screen.getAllByRole('button', { name: 'Renommer' })[0]);
      const input = within(screen.getByRole('dialog', { name: 'Nouveau nom du bateau' })).getByRole('textbox');
      expect(input).toHaveValue(boats()[0].name);
      await user.clear(input);
      if (text) await user.type(input, text);
      await user.click(screen.getByRole('button', { name: 'Soumettre' }));
    };
    await rename('   ');
    expect(boats()[0].name).toBe('Skiff');
    await rename('Skiff 2');
    expect(boats()[0].name).toBe('Skiff 2');
  });

  it('archives a boat after confirmation, without a toast', async () => {
    seed([{ id: '1', name: 'Skiff', type: 'ONE_ROWER_COXLESS' }]);
    const user = renderTab();
    await user.click(row('Skiff').getByRole('button', { name: 'Archiver' }));
    expect(screen.getByText(/Voulez-vous archiver le bateau "Skiff" \?/)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'OK' }));
    expect(boats()[0].archivedAt).toEqual(expect.any(String));
    expect(screen.queryByRole('article', { name: 'Skiff' })).toBeNull();
    expect(document.querySelector('[data-sonner-toast]')).toBeNull();
  });
});
