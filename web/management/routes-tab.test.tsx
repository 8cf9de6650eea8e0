import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { ConfirmModalHost, PromptModalHost } from '@/shell/modal-dialogs';
import { toast as sonnerToast } from 'sonner';
import { Toaster } from '@/shell/toast';
import { RoutesTab } from './routes-tab';

// Toasts live in a module-wide list: clear them so one case never sees another's.
afterEach(() => sonnerToast.dismiss());

const routes = () => useClubOverviewStore.getState().clubOverview.routes;

function renderTab() {
  const user = userEvent.setup();
  render(
    <>
      <RoutesTab />
      <ConfirmModalHost />
      <PromptModalHost />
      <Toaster />
    </>,
  );
  return user;
}

async function answerPrompt(user: ReturnType<typeof userEvent.setup>, text: string) {
  const input = within(screen.getByRole('dialog')).getByRole('textbox');
  await user.clear(input);
  if (text) await user.type(input, text);
  await user.click(screen.getByRole('button', { name: 'Soumettre' }));
}

beforeEach(() => useClubOverviewStore.getState().reset());

describe('RoutesTab', () => {
  it('adds a route named as typed, even twice', async () => {
    const user = renderTab();
    for (let i = 0; i < 2; i += 1) {
      await user.click(screen.getByRole('button', { name: 'Ajouter un parcours' }));
      expect(screen.getByText('Nom du parcours')).toBeInTheDocument();
      await answerPrompt(user, ' Lac ');
    }
    expect(routes().map((r) => r.name)).toEqual([' Lac ', ' Lac ']);
    expect(await screen.findAllByText('Le parcours a été ajouté')).not.toHaveLength(0);
  });

  it.each(['', '   '])('adds nothing for the answer %j', async (answer) => {
    const user = renderTab();
    await user.click(screen.getByRole('button', { name: 'Ajouter un parcours' }));
    await answerPrompt(user, answer);
    expect(routes()).toEqual([]);
  });

  it('renames from the current name, and a blank name changes nothing', async () => {
    useClubOverviewStore.getState().addRoute('Lac');
    const user = renderTab();
    const chip = () => screen.getByRole('listitem', { name: /Lac|Rivière/ });

    await user.click(within(chip()).getByRole('button', { name: 'Renommer' }));
    expect(within(screen.getByRole('dialog')).getByRole('textbox')).toHaveValue('Lac');
    await answerPrompt(user, '  ');
    expect(routes()[0].name).toBe('Lac');

    await user.click(within(chip()).getByRole('button', { name: 'Renommer' }));
    await answerPrompt(user, 'Rivière');
    expect(routes()[0].name).toBe('Rivière');
    expect(await screen.findByText('Le nom du parcours a été modifié')).toBeInTheDocument();
  });

  it('archives a route after confirmation', async () => {
    useClubOverviewStore.getState().addRoute('Lac');
    const user = renderTab();
    await user.click(within(screen.getByRole('listitem', { name: 'Lac' })).getByRole('button', { name: 'Archiver' }));
    expect(screen.getByText(/Voulez-vous archiver le parcours "Lac" \?/)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'OK' }));
    expect(routes()[0].archivedAt).toEqual(expect.any(String));
    expect(screen.queryByRole('listitem', { name: 'Lac' })).toBeNull();
  });
});
