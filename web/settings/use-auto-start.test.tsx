import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast as sonnerToast } from 'sonner';
import { Toaster } from '@/shell/toast';
import { deferred, installFakeHost, type InstalledFakeHost } from '@/bridge/testing/fake-host';
import { disableFailedText, enableFailedText, useAutoStart } from './use-auto-start';

// Toasts live in a module-wide list: clear them so one case never sees another's.
afterEach(() => sonnerToast.dismiss());

function AutoStartProbe() {
  const { autoStartState, enableAutoStart, disableAutoStart } = useAutoStart();
  return (
    <>
      <output>{autoStartState}</output>
      <button type="button" onClick={() => void enableAutoStart()}>
        enable
      </button>
      <button type="button" onClick={() => void disableAutoStart()}>
        disable
      </button>
      <Toaster />
    </>
  );
}

type Pending = ReturnType<typeof deferred<unknown>>;
let pending: Array<{ command: string; answer: Pending }>;
let host: InstalledFakeHost;

beforeEach(() => {
  pending = [];
  host = installFakeHost((command) => {
    const answer = deferred<unknown>();
    pending.push({ command, answer });
    return answer.promise;
  });
});
afterEach(() => {
  host.remove();
  vi.restoreAllMocks();
});

const state = () => screen.getByRole('status').textContent;
const answerAll = async (command: string, settle: (answer: Pending) => void) => {
  await act(async () => {
    pending.filter((p) => p.command === command).forEach((p) => settle(p.answer));
    pending = pending.filter((p) => p.command !== command);
  });
};

describe('useAutoStart', () => {
  it('is pending until the host answers, then follows the answer', async () => {
    render(<AutoStartProbe />);
    expect(state()).toBe('pending');
    expect(host.commands()).toContain('plugin:autostart|is_enabled');
    await answerAll('plugin:autostart|is_enabled', (a) => a.resolve(true));
    expect(state()).toBe('activated');
  });

  it('stays pending when the host cannot answer', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<AutoStartProbe />);
    await answerAll('plugin:autostart|is_enabled', (a) => a.reject('Command plugin:autostart|is_enabled not found'));
    expect(state()).toBe('pending');
    expect(error).toHaveBeenCalled();
  });

  it.each([
    ['enable', 'plugin:autostart|enable', false, enableFailedText],
    ['disable', 'plugin:autostart|disable', true, disableFailedText],
  ])('a failed %s says so, keeps the state and asks the host again', async (button, command, enabled, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const user = userEvent.setup();
    render(<AutoStartProbe />);
    await answerAll('plugin:autostart|is_enabled', (a) => a.resolve(enabled));
    const before = state();

    await user.click(screen.getByRole('button', { name: button }));
    const asksBefore = host.commands().filter((c) => c === 'plugin:autostart|is_enabled').length;
    await answerAll(command, (a) => a.reject('access denied'));
    // A refused switch off first asks whether start at login is off all the same: it is not.
    await answerAll('plugin:autostart|is_enabled', (a) => a.resolve(enabled));

    expect(state()).toBe(before);
    expect(await screen.findByText(`${text} : access denied`)).toBeInTheDocument();
    expect(host.commands().filter((c) => c === 'plugin:autostart|is_enabled').length).toBeGreaterThan(asksBefore);
    await answerAll('plugin:autostart|is_enabled', (a) => a.resolve(enabled));
    expect(state()).toBe(before);
  });

  it('switching off when the entry is already gone succeeds, without a toast', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const user = userEvent.setup();
    render(<AutoStartProbe />);
    await answerAll('plugin:autostart|is_enabled', (a) => a.resolve(true));
    expect(state()).toBe('activated');

    await user.click(screen.getByRole('button', { name: 'disable' }));
    await answerAll('plugin:autostart|disable', (a) => a.reject('No such file or directory (os error 2)'));
    await answerAll('plugin:autostart|is_enabled', (a) => a.resolve(false));

    expect(state()).toBe('not-activated');
    expect(screen.queryByText(disableFailedText, { exact: false })).toBeNull();
    expect(error).not.toHaveBeenCalled();
  });

  it('never lets an older answer overwrite a newer one', async () => {
    const user = userEvent.setup();
    render(<AutoStartProbe />);
    const first = pending.find((p) => p.command === 'plugin:autostart|is_enabled')!;
    pending = pending.filter((p) => p !== first);
    await act(async () => first.answer.resolve(false));
    expect(state()).toBe('not-activated');
    // Asked again after that drawing; this answer will come late.
    const late = pending.filter((p) => p.command === 'plugin:autostart|is_enabled');
    pending = pending.filter((p) => !late.includes(p));

    await user.click(screen.getByRole('button', { name: 'enable' }));
    await answerAll('plugin:autostart|enable', (a) => a.resolve(null));
    expect(state()).toBe('activated');

    await act(async () => late.forEach((p) => p.answer.resolve(false)));
    expect(state()).toBe('activated');
    await answerAll('plugin:autostart|is_enabled', (a) => a.resolve(true));
    expect(state()).toBe('activated');
  });

  it('sends each command with an empty argument object', async () => {
    const user = userEvent.setup();
    render(<AutoStartProbe />);
    await user.click(screen.getByRole('button', { name: 'disable' }));
    expect(
      host.calls.filter((c) => c.cmd.startsWith('plugin:autostart|')).every((c) => JSON.stringify(c.payload) === '{}'),
    ).toBe(true);
  });
});
