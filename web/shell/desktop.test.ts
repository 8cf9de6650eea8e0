import bridge from '../../config/bridge.json';
import { closeWindow, isDesktop } from './desktop';
import { installFakeHost } from '@/bridge/testing/fake-host';

describe('closeWindow', () => {
  it('in a page without the host flag sends no command and asks the browser to close', () => {
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    expect(isDesktop()).toBe(false);
    expect(closeWindow()).toBeUndefined();
    expect(close).toHaveBeenCalledTimes(1);
    expect(log).toHaveBeenCalledWith('closing web window');
    close.mockRestore();
    log.mockRestore();
  });

  it('with the flag present but false is not the desktop', () => {
    (window as unknown as Record<string, unknown>)[bridge.hostFlag] = false;
    expect(isDesktop()).toBe(false);
    delete (window as unknown as Record<string, unknown>)[bridge.hostFlag];
  });

  it('inside the desktop host sends the window close for its own window and answers its promise', async () => {
    const host = installFakeHost(() => Promise.resolve(null));
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    await expect(closeWindow()).resolves.toBeNull();
    expect(host.invoke).toHaveBeenCalledTimes(1);
    expect(host.invoke.mock.calls[0].slice(0, 2)).toEqual(['plugin:window|close', { label: 'main' }]);
    expect(log).toHaveBeenCalledWith('closing desktop window');
    host.remove();
    log.mockRestore();
  });

  it('rejects with the host\u2019s error text', async () => {
    const host = installFakeHost(() => Promise.reject('window not found'));
    vi.spyOn(console, 'log').mockImplementation(() => {});
    await expect(closeWindow()).rejects.toBe('window not found');
    host.remove();
  });
});
