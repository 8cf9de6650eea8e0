import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Rower } from '@/model/types';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { ConfirmModalHost } from '@/shell/modal-dialogs';
import { toast as sonnerToast } from 'sonner';
import { Toaster } from '@/shell/toast';
import { RowersTab, pageSizeStorageKey } from './rowers-tab';

// Toasts live in a module-wide list: clear them so one case never sees another's.
afterEach(() => sonnerToast.dismiss());

const seed = (rowers: Rower[]) =>
  useClubOverviewStore.getState().setClubOverview({ club: { password: '' }, boats: [], routes: [], rowers });

const storedRowers = () => useClubOverviewStore.getState().clubOverview.rowers;
const cardNames = () => screen.queryAllByRole('article').map((card) => card.getAttribute('aria-label'));

function renderTab() {
  const user = userEvent.setup();
  render(
    <>
      <RowersTab />
      <ConfirmModalHost />
      <Toaster />
    </>,
  );
  return user;
}

beforeEach(() => {
  useClubOverviewStore.getState().reset();
});

describe('RowersTab', () => {
  it('adds the trimmed, non-empty lines with the default category and type, and keeps the dialog open', async () => {
    const user = renderTab();
    await user.click(screen.getByRole('button', { name: /Ajouter des rameurs/ }));
    await user.type(screen.getByLabelText(/un par ligne/), '  Anne  {enter}{enter}Bob');
    await user.selectOptions(screen.getByLabelText('Catégorie par défaut'), 'J16');
    await user.selectOptions(screen.getByLabelText('Type par défaut'), 'Compétiteur');
    await user.click(screen.getByRole('button', { name: 'Ajouter le ou les rameurs' }));

    expect(storedRowers().map(({ name, category, type }) => ({ name, category, type }))).toEqual([
      { name: 'Anne', category: 'J16', type: 'competitor' },
      { name: 'Bob', category: 'J16', type: 'competitor' },
    ]);
    expect(await screen.findByText('Tous les rameurs ont été ajoutés')).toBeInTheDocument();
    expect(screen.getByLabelText(/un par ligne/)).toHaveValue('');
    expect(screen.getByLabelText('Catégorie par défaut')).toHaveValue('J16');
  });

  it('adds nothing from blank lines and keeps the text', async () => {
    const user = renderTab();
    await user.click(screen.getByRole('button', { name: /Ajouter des rameurs/ }));
    await user.type(screen.getByLabelText(/un par ligne/), '   {enter}  ');
    await user.click(screen.getByRole('button', { name: 'Ajouter le ou les rameurs' }));
    expect(storedRowers()).toEqual([]);
    expect(screen.getByLabelText(/un par ligne/)).toHaveValue('   \n  ');
  });

  it('adds once on a double click, with one toast, and keeps text and defaults when the dialog is closed', async () => {
    const user = renderTab();
    await user.click(screen.getByRole('button', { name: /Ajouter des rameurs/ }));
    await user.type(screen.getByLabelText(/un par ligne/), 'Anne');
    await user.selectOptions(screen.getByLabelText('Type par défaut'), 'Loisir');
    await user.dblClick(screen.getByRole('button', { name: 'Ajouter le ou les rameurs' }));
    expect(storedRowers().map((r) => r.name)).toEqual(['Anne']);
    expect(await screen.findByText('Tous les rameurs ont été ajoutés')).toBeInTheDocument();
    expect(screen.queryByText("Aucun rameur n'a été ajouté")).toBeNull();

    await user.type(screen.getByLabelText(/un par ligne/), 'Bob');
    await user.keyboard('{Escape}');
    await user.click(screen.getByRole('button', { name: /Ajouter des rameurs/ }));
    expect(screen.getByLabelText(/un par ligne/)).toHaveValue('Bob');
    expect(screen.getByLabelText('Type par défaut')).toHaveValue('recreational');
  });

  it('pages with the stored size and keeps a newly chosen one', async () => {
    seed(
      Array.from({ length: 40 }, (_, i) => ({
        id: `r${i}`,
        name: `R${String(i).padStart(2, '0')}`,
        category: 'Senior',
      })),
    );
    localStorage.setItem(pageSizeStorageKey, '16');
    const user = renderTab();
    expect(screen.getByText('Page 1 sur 3')).toBeInTheDocument();
    expect(cardNames()).toHaveLength(16);
    expect(screen.getByRole('button', { name: 'Page précédente' })).toBeDisabled();

    await user.click(screen.getByRole('button', { name: 'Page suivante' }));
    await user.click(screen.getByRole('button', { name: 'Page suivante' }));
    expect(screen.getByText('Page 3 sur 3')).toBeInTheDocument();
    expect(cardNames()).toHaveLength(8);
    expect(screen.getByRole('button', { name: 'Page suivante' })).toBeDisabled();

    await user.selectOptions(screen.getByLabelText('Rameurs par page'), '64');
    expect(screen.getByText('Page 1 sur 1')).toBeInTheDocument();
    expect(localStorage.getItem(pageSizeStorageKey)).toBe('64');
  });

  it.each(['100', '"64"', 'not json', '-1'])('falls back to 32 per page for the stored text %j', (stored) => {
    seed(Array.from({ length: 40 }, (_, i) => ({ id: `r${i}`, name: `R${i}` })));
    localStorage.setItem(pageSizeStorageKey, stored);
    renderTab();
    expect(screen.getByLabelText('Rameurs par page')).toHaveValue('32');
    expect(cardNames()).toHaveLength(32);
    expect(screen.getByText('Page 1 sur 2')).toBeInTheDocument();
  });

  it('shows a search without match as page 1 of 0 with both buttons disabled', async () => {
    seed([{ id: '1', name: 'Anne' }]);
    const user = renderTab();
    await user.type(screen.getByRole('searchbox'), 'zzz');
    expect(cardNames()).toEqual([]);
    expect(screen.getByText('Page 1 sur 0')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Page précédente' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Page suivante' })).toBeDisabled();
  });

  it('draws a rower whose stored type it does not know, without a badge', () => {
    seed([{ id: '1', name: 'Odd', type: 'coach' } as unknown as Rower, { id: '2', name: 'Cid', type: 'competitor' }]);
    renderTab();
    expect(
      within(screen.getByRole('article', { name: 'Odd' })).queryByText(/Loisir|Compétiteur|Non renseigné/),
    ).toBeNull();
    expect(within(screen.getByRole('article', { name: 'Cid' })).getByText('Compétiteur')).toBeInTheDocument();
  });

  it('archives a rower after confirmation only', async () => {
    seed([{ id: '1', name: 'Anne' }]);
    const user = renderTab();
    await user.click(within(screen.getByRole('article', { name: 'Anne' })).getByRole('button', { name: 'Archiver' }));
    expect(screen.getByText(/Voulez-vous archiver le rameur "Anne" \?/)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(storedRowers()[0].archivedAt).toBeUndefined();

    await user.click(within(screen.getByRole('article', { name: 'Anne' })).getByRole('button', { name: 'Archiver' }));
    await user.click(screen.getByRole('button', { name: 'OK' }));
    expect(storedRowers()[0].archivedAt).toEqual(expect.any(String));
    expect(cardNames()).toEqual([]);
  });

  describe('edit form', () => {
    it('updates name, category and type, "Aucune catégorie" clearing the category', async () => {
      seed([{ id: '1', name: 'Anne', category: 'J14', type: 'recreational' }]);
      const user = renderTab();
      await user.click(within(screen.getByRole('article', { name: 'Anne' })).getByRole('button', { name: 'Modifier' }));
      const submit = screen.getByRole('button', { name: 'Mettre à jour la configuration' });
      expect(submit).toBeDisabled();
      await user.clear(screen.getByLabelText('Nom'));
      await user.type(screen.getByLabelText('Nom'), 'Annie');
      await user.selectOptions(screen.getByLabelText('Catégorie'), 'Aucune catégorie');
      await user.click(submit);
      expect(storedRowers()[0]).toEqual({ id: '1', name: 'Annie', type: 'recreational' });
      expect(screen.queryByRole('button', { name: 'Mettre à jour la configuration' })).toBeNull();
    });

    it.each(['', '   '])('changes nothing for the blank name %j and says why', async (name) => {
      seed([{ id: '1', name: 'Anne', category: 'J14' }]);
      const user = renderTab();
      await user.click(within(screen.getByRole('article', { name: 'Anne' })).getByRole('button', { name: 'Modifier' }));
      await user.clear(screen.getByLabelText('Nom'));
      if (name) await user.type(screen.getByLabelText('Nom'), name);
      await user.selectOptions(screen.getByLabelText('Catégorie'), 'Senior');
      await user.click(screen.getByRole('button', { name: 'Mettre à jour la configuration' }));
      expect(storedRowers()[0]).toEqual({ id: '1', name: 'Anne', category: 'J14' });
      expect(screen.getByText('Le nom ne peut pas être vide')).toBeInTheDocument();
    });
  });

  describe('bulk edit', () => {
    const club: Rower[] = [
      { id: '1', name: 'Anne', category: 'J14', type: 'recreational' },
      { id: '2', name: 'Bob', category: 'J16', type: 'competitor' },
      { id: '3', name: 'Cid', category: 'J18', type: 'competitor' },
    ];

    async function selectAndOpen(user: ReturnType<typeof userEvent.setup>, names: string[]) {
      await user.click(screen.getByRole('button', { name: /Édition en masse/ }));
      for (const name of names) {
        await user.click(within(screen.getByRole('article', { name })).getByLabelText('Sélectionner'));
      }
      await user.click(screen.getByRole('button', { name: 'Éditer la sélection' }));
    }

    it('changes only the chosen field of the selected rowers and turns bulk edit off', async () => {
      seed(club);
      const user = renderTab();
      await selectAndOpen(user, ['Anne', 'Bob']);
      expect(screen.getByText('Mettre à jour 2 rameurs')).toBeInTheDocument();
      expect(screen.getByLabelText('Catégorie')).toHaveValue('unchanged');
      expect(screen.getByLabelText('Type')).toHaveValue('unchanged');
      expect(screen.getByRole('button', { name: 'Mettre à jour la configuration' })).toBeDisabled();

      await user.selectOptions(screen.getByLabelText('Catégorie'), 'Senior');
      await user.click(screen.getByRole('button', { name: 'Mettre à jour la configuration' }));
      expect(storedRowers()).toEqual([
        { id: '1', name: 'Anne', category: 'Senior', type: 'recreational' },
        { id: '2', name: 'Bob', category: 'Senior', type: 'competitor' },
        club[2],
      ]);
      expect(screen.queryByRole('button', { name: 'Éditer la sélection' })).toBeNull();
      expect(
        within(screen.getByRole('article', { name: 'Anne' })).getByRole('button', { name: 'Modifier' }),
      ).toBeInTheDocument();
    });

    it('clears a field whose select is set to none', async () => {
      seed(club);
      const user = renderTab();
      await selectAndOpen(user, ['Cid']);
      await user.selectOptions(screen.getByLabelText('Type'), 'Aucun type');
      await user.click(screen.getByRole('button', { name: 'Mettre à jour la configuration' }));
      expect(storedRowers()[2]).toEqual({ id: '3', name: 'Cid', category: 'J18' });
    });

    it('updates rowers selected before a search hid them', async () => {
      seed(club);
      const user = renderTab();
      await user.click(screen.getByRole('button', { name: /Édition en masse/ }));
      await user.click(within(screen.getByRole('article', { name: 'Anne' })).getByLabelText('Sélectionner'));
      await user.type(screen.getByRole('searchbox'), 'Bob');
      await user.click(within(screen.getByRole('article', { name: 'Bob' })).getByLabelText('Sélectionner'));
      await user.click(screen.getByRole('button', { name: 'Éditer la sélection' }));
      await user.selectOptions(screen.getByLabelText('Type'), 'Loisir');
      await user.click(screen.getByRole('button', { name: 'Mettre à jour la configuration' }));
      expect(storedRowers().map((r) => r.type)).toEqual(['recreational', 'recreational', 'competitor']);
    });

    it('starts again with no rower selected after being turned off and on', async () => {
      seed(club);
      const user = renderTab();
      const toggle = screen.getByRole('button', { name: /Édition en masse/ });
      await user.click(toggle);
      await user.click(within(screen.getByRole('article', { name: 'Anne' })).getByLabelText('Sélectionner'));
      await user.click(toggle);
      await user.click(toggle);
      expect(within(screen.getByRole('article', { name: 'Anne' })).getByLabelText('Sélectionner')).not.toBeChecked();
      await user.click(screen.getByRole('button', { name: 'Éditer la sélection' }));
      expect(screen.getByText('Mettre à jour 0 rameurs')).toBeInTheDocument();
    });
  });
});
