import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { MenuBar } from './bottom-bar';
import { useNavigationStore } from './navigation-store';
import {
  answerPrompt,
  findAdminPasswordField,
  queryAdminPrompt,
  renderWithHosts,
  setStoredPassword,
} from './test-support';
import { installFakeHost, type InstalledFakeHost } from '@/bridge/testing/fake-host';
import { APP_VERSION } from './version';

let host: InstalledFakeHost;

beforeEach(() => {
  setStoredPassword('rame2024');
  host = installFakeHost();
});

afterEach(() => {
  host.remove();
  act(() => {
    useClubOverviewStore.getState().reset();
    useNavigationStore.setState(useNavigationStore.getInitialState());
  });
  document.documentElement.style.removeProperty('--root-font-size');
});

const page = () => useNavigationStore.getState().navigation.page;
const pageButton = (name: string) => screen.getByRole('button', { name });

async function openMenu() {
  await userEvent.click(screen.getByRole('button', { name: /Logbook v/ }));
  return screen.findByRole('dialog');
}

describe('page buttons', () => {
  it('starts on the boathouse, marked as the current page', () => {
    renderWithHosts(<MenuBar />);
    expect(page()).toBe('boathouse');
    expect(pageButton('Boathouse')).toHaveAttribute('aria-current', 'page');
    expect(pageButton('Boathouse')).toHaveClass('border-steel-blue-900', 'bg-gray-100', 'bg-pattern');
    expect(pageButton('Logbook')).toHaveClass('bg-white');
    expect(pageButton('Logbook')).not.toHaveClass('bg-pattern');
  });

  it('"Logbook" and "Boathouse" switch at once, without asking', async () => {
    renderWithHosts(<MenuBar />);
    await userEvent.click(pageButton('Logbook'));
    expect(page()).toBe('logbook');
    expect(pageButton('Logbook')).toHaveAttribute('aria-current', 'page');
    await userEvent.click(pageButton('Boathouse'));
    expect(page()).toBe('boathouse');
    expect(queryAdminPrompt()).toBeNull();
  });

  it.each([
    [null, 'boathouse', false],
    ['faux', 'boathouse', true],
    ['rame2024', 'parameters', false],
  ])('"Gestion" with the answer %j leads to %s (toast: %s)', async (answer, expected, toasted) => {
    renderWithHosts(<MenuBar />);
    await userEvent.click(pageButton('Gestion'));
    await answerPrompt(answer);
    await waitFor(() => expect(page()).toBe(expected));
    if (toasted) expect(await screen.findByText('Mot de passe incorrect')).toBeInTheDocument();
    else expect(screen.queryByText('Mot de passe incorrect')).toBeNull();
  });

  it('"Gestion" asks again while the management page is shown', async () => {
    renderWithHosts(<MenuBar />);
    act(() => useNavigationStore.getState().setPage('parameters'));
    await userEvent.click(pageButton('Gestion'));
    expect(await findAdminPasswordField()).toBeInTheDocument();
  });
});

describe('product button', () => {
  it('shows the name and the version', () => {
    renderWithHosts(<MenuBar />);
    expect(screen.getByText('Vantrel')).toBeInTheDocument();
    expect(screen.getByText(`Logbook v${APP_VERSION}`)).toBeInTheDocument();
    expect(APP_VERSION).toBe('1.16.1');
  });

  it('opens a menu whose zoom row stays open while zooming', async () => {
    renderWithHosts(<MenuBar />);
    const menu = await openMenu();
    expect(menu).toHaveTextContent('Zoom 100%');
    await userEvent.click(screen.getByRole('button', { name: 'Agrandir le zoom' }));
    await userEvent.click(screen.getByRole('button', { name: 'Agrandir le zoom' }));
    expect(screen.getByRole('dialog')).toHaveTextContent('Zoom 113%');
    expect(localStorage.getItem('zoomLevel')).toBe('18px');
  });

  it('applies the stored zoom when the bar is mounted', async () => {
    localStorage.setItem('zoomLevel', '18px');
    renderWithHosts(<MenuBar />);
    expect(document.documentElement.style.getPropertyValue('--root-font-size')).toBe('18px');
    expect(await openMenu()).toHaveTextContent('Zoom 113%');
  });
});

describe('leaving the application', () => {
  async function confirmLeaving() {
    await openMenu();
    await userEvent.click(screen.getByRole('button', { name: "Fermer l'application" }));
    const confirmation = await screen.findByRole('alertdialog', { name: "Fermer l'application ?" });
    expect(confirmation).toHaveAccessibleDescription("Vous allez fermer l'application. Aucune donnée ne sera perdue.");
    return confirmation;
  }

  it('"Annuler" in the confirmation closes it and nothing else happens', async () => {
    renderWithHosts(<MenuBar />);
    await confirmLeaving();
    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(queryAdminPrompt()).toBeNull();
    expect(host.invoke).not.toHaveBeenCalled();
  });

  it.each([
    [null, false],
    ['faux', true],
  ])('with the answer %j the application stays open (toast: %s)', async (answer, toasted) => {
    renderWithHosts(<MenuBar />);
    const confirmation = await confirmLeaving();
    await userEvent.click(within(confirmation).getByRole('button', { name: "Fermer l'application" }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    await answerPrompt(answer);
    if (toasted) expect(await screen.findByText('Mot de passe incorrect')).toBeInTheDocument();
    else expect(screen.queryByText('Mot de passe incorrect')).toBeNull();
    expect(host.invoke).not.toHaveBeenCalled();
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('with the right password sends one window close for "main"', async () => {
    renderWithHosts(<MenuBar />);
    const confirmation = await confirmLeaving();
    await userEvent.click(within(confirmation).getByRole('button', { name: "Fermer l'application" }));
    await answerPrompt('rame2024');
    await waitFor(() => expect(host.invoke).toHaveBeenCalledTimes(1));
    expect(host.invoke.mock.calls[0].slice(0, 2)).toEqual(['plugin:window|close', { label: 'main' }]);
  });

  it('a refused window close shows an error toast instead of failing unseen', async () => {
    host.remove();
    host = installFakeHost(() => Promise.reject('Command plugin:window|close not allowed by ACL'));
    renderWithHosts(<MenuBar />);
    const confirmation = await confirmLeaving();
    await userEvent.click(within(confirmation).getByRole('button', { name: "Fermer l'application" }));
    await answerPrompt('rame2024');
    expect(
      await screen.findByText("Impossible de fermer l'application : Command plugin:window|close not allowed by ACL"),
    ).toBeInTheDocument();
  });
});
