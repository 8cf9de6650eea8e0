import { act, render, screen, waitFor } from '@testing-library/react';
import { memo } from 'react';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { askForAdminAccess, closeApp, hashPassword, isAdminPassword, useAdmin, verifyPassword } from './use-admin';
import {
  answerPrompt,
  findAdminPasswordField,
  queryAdminPrompt,
  renderWithHosts,
  setStoredPassword,
} from './test-support';
import { installFakeHost, type InstalledFakeHost } from '@/bridge/testing/fake-host';
import { toast } from './toast';

afterEach(() => {
  act(() => useClubOverviewStore.getState().reset());
});

describe('digest', () => {
  it.each([
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
    ['\u00e9', '4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c'],
    ['e\u0301', 'bf12767b0f2a56b2190075bae8169f656e3ce8d6357d4aff184bc6c7ea48f9f6'],
    ['Vantrel \u26f5', '4c9d4eb62760add3cc36266938b36f9779cb0946500cf34e82f21bce96a98fae'],
  ])('of %j is the lower-case hex SHA-256 of its UTF-8 bytes', (text, digest) => {
    expect(hashPassword(text)).toBe(digest);
    expect(hashPassword(text)).toMatch(/^[0-9a-f]{64}$/);
  });

  it.each([
    ['secret', ' secret'],
    ['secret', 'secret '],
    ['secret', 'Secret'],
    ['\u00e9t\u00e9', 'e\u0301te\u0301'],
  ])('%j and %j are different passwords', (a, b) => {
    expect(verifyPassword(b, hashPassword(a))).toBe(false);
    expect(verifyPassword(a, hashPassword(a))).toBe(true);
  });

  it('an upper-case digest matches nothing', () => {
    expect(verifyPassword('abc', hashPassword('abc').toUpperCase())).toBe(false);
  });
});

describe('isAdminPassword', () => {
  it('is false for null, and for any text while no digest is stored', () => {
    setStoredPassword(null);
    expect(isAdminPassword(null)).toBe(false);
    expect(isAdminPassword('')).toBe(false);
    expect(isAdminPassword('anything')).toBe(false);
  });

  it('compares with the digest stored at the moment of the check, not the one of an earlier render', () => {
    setStoredPassword('ancien');
    let captured!: ReturnType<typeof useAdmin>;
    const Frozen = memo(function Frozen() {
      captured = useAdmin();
      return null;
    });
    render(<Frozen />);
    const { isAdminPassword: check } = captured;
    setStoredPassword('nouveau');
    expect(check('nouveau')).toBe(true);
    expect(check('ancien')).toBe(false);
  });
});

describe('askForAdminAccess', () => {
  beforeEach(() => setStoredPassword('rame2024'));

  it('answers true for the right password, without a toast', async () => {
    renderWithHosts();
    const access = askForAdminAccess();
    expect(await findAdminPasswordField()).toHaveAttribute('type', 'password');
    await answerPrompt('rame2024');
    await expect(access).resolves.toBe(true);
    expect(screen.queryByText('Mot de passe incorrect')).toBeNull();
  });

  it('answers false without a toast when cancelled', async () => {
    renderWithHosts();
    const access = askForAdminAccess();
    await answerPrompt(null);
    await expect(access).resolves.toBe(false);
    // Toasts are drawn in the order they were asked for: once a later one shows, an earlier one would too.
    toast.success('repère');
    await screen.findByText('repère');
    expect(screen.queryByText('Mot de passe incorrect')).toBeNull();
  });

  it.each([['wrong'], [''], [' rame2024']])(
    'answers false with one toast for %j, and asks only once',
    async (typed) => {
      renderWithHosts();
      const access = askForAdminAccess();
      await answerPrompt(typed);
      await expect(access).resolves.toBe(false);
      expect(await screen.findAllByText('Mot de passe incorrect')).toHaveLength(1);
      expect(queryAdminPrompt()).toBeNull();
    },
  );

  it('accepts the submitted empty text when that is the stored password', async () => {
    setStoredPassword('');
    renderWithHosts();
    const access = askForAdminAccess();
    await answerPrompt('');
    await expect(access).resolves.toBe(true);
  });

  it('checks a given password without prompting', async () => {
    renderWithHosts();
    await expect(askForAdminAccess('rame2024')).resolves.toBe(true);
    expect(queryAdminPrompt()).toBeNull();
  });

  it('passes on the rejection when no prompt host is mounted', async () => {
    await expect(askForAdminAccess()).rejects.toThrow('Prompt function not set');
  });

  it('uses a digest set after the prompt opened', async () => {
    renderWithHosts();
    const access = askForAdminAccess();
    await findAdminPasswordField();
    setStoredPassword('changé');
    await answerPrompt('changé');
    await expect(access).resolves.toBe(true);
  });
});

describe('closeApp', () => {
  let host: InstalledFakeHost;
  beforeEach(() => {
    setStoredPassword('rame2024');
    host = installFakeHost();
  });
  afterEach(() => host.remove());

  it('does nothing for a cancelled prompt', async () => {
    renderWithHosts();
    await expect(closeApp(null)).resolves.toBeUndefined();
    expect(host.invoke).not.toHaveBeenCalled();
  });

  it('shows the toast and keeps the window for a wrong password', async () => {
    renderWithHosts();
    await closeApp('faux');
    expect(await screen.findByText('Mot de passe incorrect')).toBeInTheDocument();
    expect(host.invoke).not.toHaveBeenCalled();
  });

  it('sends exactly one window close for the page\u2019s own window with the right password', async () => {
    renderWithHosts();
    await closeApp('rame2024');
    await waitFor(() => expect(host.invoke).toHaveBeenCalledTimes(1));
    expect(host.invoke.mock.calls[0].slice(0, 2)).toEqual(['plugin:window|close', { label: 'main' }]);
  });

  it('passes on the host\u2019s refusal', async () => {
    host.remove();
    host = installFakeHost(() => Promise.reject('window.close not allowed'));
    await expect(closeApp('rame2024')).rejects.toBe('window.close not allowed');
  });
});
