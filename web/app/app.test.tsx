import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast as sonnerToast } from 'sonner';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { createOnboardingStore, useOnboardingStore } from '@/model/onboarding-store';
import { useNavigationStore } from '@/shell/navigation-store';
import { answerPrompt, queryAdminPrompt, renderWithHosts, setStoredPassword } from '@/shell/test-support';
import { hasAdminPassword } from '@/shell/use-admin';
import { App, preloadPages } from './app';

// The pages are their owners' to test; here they only need to say which one is shown, or to fail drawing.
const broken = vi.hoisted(() => ({ boathouse: false, logbook: false, bottomBar: false }));
const failToDraw = (what: string) => {
  throw new Error(`${what} cannot be drawn`);
};
vi.mock('@/outings/boathouse-page', () => ({
  BoathousePage: () => (broken.boathouse ? failToDraw('boathouse') : <h1>page boathouse</h1>),
}));
vi.mock('@/logbook/logbook-page', () => ({
  LogbookPage: () => (broken.logbook ? failToDraw('logbook') : <h1>page logbook</h1>),
}));
vi.mock('@/shell/bottom-bar', async (original) => {
  const real = await original<typeof import('@/shell/bottom-bar')>();
  return { ...real, MenuBar: () => (broken.bottomBar ? failToDraw('bottom bar') : <real.MenuBar />) };
});
vi.mock('@/settings/management-page', () => ({ ParametersPage: () => <h1>page parameters</h1> }));
vi.mock('@/database/session-database-repository', () => ({ SessionDatabaseRepository: class {} }));

// The pages' code loads apart; loaded once, every page draws within the first render.
beforeAll(() => preloadPages());

beforeEach(() => {
  broken.boathouse = false;
  broken.logbook = false;
  broken.bottomBar = false;
  useClubOverviewStore.getState().reset();
  useOnboardingStore.getState().setOnboarded(false);
  useNavigationStore.getState().setPage('boathouse');
  sonnerToast.dismiss();
});

/** An onboarded club: the flag, and a stored password unless the case set one. */
const onboard = () => {
  if (!hasAdminPassword()) setStoredPassword('secret');
  useOnboardingStore.getState().setOnboarded(true);
};

const pageShown = () => screen.getByRole('heading', { level: 1 }).textContent;
const ctrlZ = () => userEvent.keyboard('{Control>}z{/Control}');

describe('App', () => {
  it('shows the first-run page alone while the flag is unset', () => {
    renderWithHosts(<App />);
    expect(pageShown()).toBe('Configurez votre application');
    expect(screen.queryByRole('button', { name: /Boathouse/ })).not.toBeInTheDocument();
  });

  it('shows the bottom bar and the current page once onboarded, switching with the store', () => {
    onboard();
    renderWithHosts(<App />);
    expect(pageShown()).toBe('page boathouse');
    expect(screen.getByRole('main')).toContainElement(screen.getByText('page boathouse'));
    expect(screen.getByRole('button', { name: 'Logbook' })).toBeInTheDocument();
    act(() => useNavigationStore.getState().setPage('logbook'));
    expect(pageShown()).toBe('page logbook');
  });

  // Dispatched by hand: user-event would also type the "z" of Meta+z into the prompt that the key opens.
  it.each([
    ['Control', { ctrlKey: true }],
    ['Meta', { metaKey: true }],
  ])('%s+z with the right password opens the management page', async (_name, modifier) => {
    setStoredPassword('secret');
    onboard();
    renderWithHosts(<App />);
    act(() => {
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', bubbles: true, ...modifier }));
    });
    await answerPrompt('secret');
    await waitFor(() => expect(pageShown()).toBe('page parameters'));
  });

  it('leaves the page for a wrong password, with the toast, and for a cancel, without', async () => {
    setStoredPassword('secret');
    onboard();
    renderWithHosts(<App />);
    await ctrlZ();
    await answerPrompt('nope');
    expect(await screen.findByText('Mot de passe incorrect')).toBeInTheDocument();
    expect(pageShown()).toBe('page boathouse');
    sonnerToast.dismiss();
    await ctrlZ();
    await answerPrompt(null);
    await waitFor(() => expect(queryAdminPrompt()).not.toBeInTheDocument());
    expect(pageShown()).toBe('page boathouse');
  });

  it.each([['{Control>}{Shift>}Z{/Shift}{/Control}'], ['z']])('%s asks nothing', async (keys) => {
    onboard();
    renderWithHosts(<App />);
    await userEvent.keyboard(keys);
    expect(queryAdminPrompt()).not.toBeInTheDocument();
  });

  it('checks the password stored at the key press: nothing to ask on the first-run page, then only the new one', async () => {
    setStoredPassword('old');
    onboard();
    renderWithHosts(<App />);
    act(() => {
      useClubOverviewStore.getState().reset();
      useOnboardingStore.getState().setOnboarded(false);
    });
    await ctrlZ();
    expect(queryAdminPrompt()).not.toBeInTheDocument();
    expect(pageShown()).toBe('Configurez votre application');
    await userEvent.type(screen.getByLabelText('Mot de passe'), 'new');
    await userEvent.type(screen.getByLabelText('Bateaux'), 'Swift');
    await userEvent.type(screen.getByLabelText('Rameurs'), 'Ann');
    await userEvent.click(screen.getByRole('button', { name: /Valider les informations/ }));
    await waitFor(() => expect(pageShown()).toBe('page boathouse'));
    await ctrlZ();
    await answerPrompt('old');
    expect(await screen.findByText('Mot de passe incorrect')).toBeInTheDocument();
    await ctrlZ();
    await answerPrompt('new');
    await waitFor(() => expect(pageShown()).toBe('page parameters'));
  });

  it('opens the first-run page for a flag without a stored password, the onboarded flag "true" as a text too', () => {
    localStorage.setItem('onboarding-storage', '{"state":{"isOnboarded":"true"},"version":0}');
    const restored = createOnboardingStore();
    expect(restored.getState().isOnboarded).toBe(true);
    useOnboardingStore.setState({ isOnboarded: restored.getState().isOnboarded });
    renderWithHosts(<App />);
    expect(pageShown()).toBe('Configurez votre application');
    act(() => setStoredPassword('secret'));
    expect(pageShown()).toBe('page boathouse');
  });

  it('returns to the first-run page when the flag is cleared, keeping the navigation page', async () => {
    onboard();
    useNavigationStore.getState().setPage('parameters');
    renderWithHosts(<App />);
    act(() => useOnboardingStore.getState().setOnboarded(false));
    expect(pageShown()).toBe('Configurez votre application');
    act(() => useOnboardingStore.getState().setOnboarded(true));
    expect(pageShown()).toBe('page parameters');
  });

  describe('a drawing failure', () => {
    it('of a page shows the message under a live bottom bar, logs it, and leads back to the Boathouse', async () => {
      const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
      broken.logbook = true;
      onboard();
      useNavigationStore.getState().setPage('logbook');
      renderWithHosts(<App />);
      expect(screen.getByRole('main')).toHaveTextContent("Une erreur est survenue : cet écran n'a pas pu s'afficher.");
      expect(logged).toHaveBeenCalledWith(
        'Render failure:',
        expect.objectContaining({ message: 'logbook cannot be drawn' }),
        expect.anything(),
      );
      expect(screen.getByRole('button', { name: 'Logbook' })).toBeInTheDocument();
      await userEvent.click(screen.getByRole('button', { name: 'Retour au Boathouse' }));
      expect(pageShown()).toBe('page boathouse');
      // Mended, the page draws again when it is chosen again.
      broken.logbook = false;
      act(() => useNavigationStore.getState().setPage('logbook'));
      expect(pageShown()).toBe('page logbook');
      logged.mockRestore();
    });

    it('of the Boathouse leads to the Logbook, a page that draws', async () => {
      const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
      broken.boathouse = true;
      onboard();
      renderWithHosts(<App />);
      expect(screen.getByRole('main')).toHaveTextContent("Une erreur est survenue : cet écran n'a pas pu s'afficher.");
      expect(screen.queryByRole('button', { name: 'Retour au Boathouse' })).toBeNull();
      await userEvent.click(screen.getByRole('button', { name: 'Ouvrir le Logbook' }));
      expect(pageShown()).toBe('page logbook');
      logged.mockRestore();
    });

    it('outside the pages shows the message over the whole window and tries again from the Boathouse', async () => {
      const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
      broken.bottomBar = true;
      onboard();
      useNavigationStore.getState().setPage('parameters');
      renderWithHosts(<App />);
      expect(screen.getByRole('alert')).toHaveTextContent("Une erreur est survenue : cet écran n'a pas pu s'afficher.");
      expect(screen.queryByRole('main')).toBeNull();
      expect(logged).toHaveBeenCalledWith(
        'Render failure:',
        expect.objectContaining({ message: 'bottom bar cannot be drawn' }),
        expect.anything(),
      );
      broken.bottomBar = false;
      await userEvent.click(screen.getByRole('button', { name: 'Retour au Boathouse' }));
      expect(pageShown()).toBe('page boathouse');
      logged.mockRestore();
    });
  });
});
