import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useIncidentStore } from '@/model/incident-store';
import { sha256Hex } from '@/shell/use-admin';
import { ConfirmModalHost, PromptModalHost } from '@/shell/modal-dialogs';
import { toast as sonnerToast } from 'sonner';
import { Toaster } from '@/shell/toast';
import { installFakeHost, type InstalledFakeHost } from '@/bridge/testing/fake-host';
import { ParametersPage } from './management-page';

// Toasts live in a module-wide list: clear them so one case never sees another's.
afterEach(() => sonnerToast.dismiss());

let host: InstalledFakeHost;
beforeEach(() => {
  useClubOverviewStore.getState().reset();
  useIncidentStore.getState().reset();
  host = installFakeHost((command, args) => {
    if (command === 'plugin:sql|load') return args.db;
    if (command === 'plugin:sql|select') return [];
    if (command === 'plugin:sql|execute') return [0, 0];
    if (command === 'plugin:autostart|is_enabled') return false;
    return null;
  });
});
afterEach(() => host.remove());

function renderPage() {
  const user = userEvent.setup();
  render(
    <>
      <ParametersPage />
      <ConfirmModalHost />
      <PromptModalHost />
      <Toaster />
    </>,
  );
  return user;
}

const tabBar = () => screen.getByRole('navigation', { name: 'Onglets de gestion' });

describe('ParametersPage', () => {
  it('opens on the rowers tab, whose button is the rightmost', () => {
    renderPage();
    const buttons = within(tabBar()).getAllByRole('button');
    expect(buttons.map((b) => b.textContent)).toEqual(['Paramètres divers', 'Parcours', 'Bateaux', 'Rameurs']);
    expect(buttons[3]).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('heading', { name: 'Vos rameurs' })).toBeInTheDocument();
  });

  it.each([
    ['Parcours', 'Vos parcours'],
    ['Bateaux', 'Vos bateaux'],
    ['Paramètres divers', 'Paramètres divers'],
  ])('shows the tab of %j', async (button, heading) => {
    const user = renderPage();
    await user.click(within(tabBar()).getByRole('button', { name: button }));
    expect(screen.getByRole('heading', { name: heading, level: 2 })).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: 'Vos rameurs' })).toBeNull();
  });
});

describe('a tab that cannot be drawn', () => {
  it('fails alone: the tab bar stays, and its way back opens "Paramètres divers" and the delete-all button', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    // What no restore lets through any more: a rower whose name is not a text.
    const overview = useClubOverviewStore.getState().clubOverview;
    useClubOverviewStore.setState({
      clubOverview: { ...overview, rowers: [{ id: 'r1', name: 42 as unknown as string }] },
    });
    const user = renderPage();
    expect(screen.getByRole('alert')).toHaveTextContent("Une erreur est survenue : cet écran n'a pas pu s'afficher.");
    expect(within(tabBar()).getAllByRole('button')).toHaveLength(4);
    await user.click(screen.getByRole('button', { name: "Ouvrir l'onglet Paramètres divers" }));
    expect(screen.getByRole('heading', { name: 'Paramètres divers', level: 2 })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Supprimer toutes les données/ })).toBeInTheDocument();
    // Chosen again, the tab tries again.
    await user.click(within(tabBar()).getByRole('button', { name: 'Rameurs' }));
    expect(screen.getByRole('button', { name: "Ouvrir l'onglet Paramètres divers" })).toBeInTheDocument();
    logged.mockRestore();
  });
});

describe('MiscSettingsTab', () => {
  async function openMisc() {
    const user = renderPage();
    await user.click(within(tabBar()).getByRole('button', { name: 'Paramètres divers' }));
    return user;
  }

  it('shows zero figures for an empty logbook and counts every incident report', async () => {
    useIncidentStore
      .getState()
      .addIncident({ id: 'i1', message: 'm', sessionId: 'gone', datetime: '2024-01-01T10:00:00.000Z', boatId: 'b' });
    await openMisc();
    const figures = screen.getByRole('region', { name: 'Statistiques du club' });
    expect(within(figures).getByText('Nombre de sessions : 0')).toBeInTheDocument();
    expect(within(figures).getByText("Temps total passé sur l'eau : 0min")).toBeInTheDocument();
    expect(within(figures).getByText('Moyenne temps / sessions : 0min')).toBeInTheDocument();
    expect(within(figures).getByText("Nombre d'incidents : 1")).toBeInTheDocument();
  });

  it('stores the coach note at every keystroke, line breaks included, and clears it', async () => {
    const user = await openMisc();
    const note = screen.getByRole('textbox', { name: /Cette note sera affichée/ });
    await user.type(note, 'Vent fort{enter}Prudence');
    expect(useClubOverviewStore.getState().coachNote).toBe('Vent fort\nPrudence');
    await user.clear(note);
    expect(useClubOverviewStore.getState().coachNote).toBe('');
  });

  it('shows the start at login state once the host has answered', async () => {
    await openMisc();
    const section = screen.getByRole('region', { name: 'Démarrage automatique' });
    expect(await within(section).findByText('désactivé')).toBeInTheDocument();
    expect(within(section).getByRole('button', { name: 'Activer le démarrage automatique' })).toBeInTheDocument();
  });

  it('opens the delete-all dialog only for the right password', async () => {
    useClubOverviewStore
      .getState()
      .setClubOverview({ club: { password: sha256Hex('pw') }, boats: [], routes: [], rowers: [] });
    const user = await openMisc();
    const open = () => user.click(screen.getByRole('button', { name: 'Supprimer toutes les données' }));
    const prompt = () => screen.getByRole('dialog', { name: 'Mot de passe admin' });

    await open();
    await user.click(within(prompt()).getByRole('button', { name: 'Annuler' }));
    expect(screen.queryByRole('dialog', { name: 'Supprimer toutes les données !' })).toBeNull();

    await open();
    await user.type(prompt().querySelector('input')!, 'wrong');
    await user.click(within(prompt()).getByRole('button', { name: 'Soumettre' }));
    expect(await screen.findByText('Mot de passe incorrect')).toBeInTheDocument();
    expect(screen.queryByRole('dialog', { name: 'Supprimer toutes les données !' })).toBeNull();

    await open();
    await user.type(prompt().querySelector('input')!, 'pw');
    await user.click(within(prompt()).getByRole('button', { name: 'Soumettre' }));
    expect(await screen.findByRole('dialog', { name: 'Supprimer toutes les données !' })).toBeInTheDocument();
  });
});
