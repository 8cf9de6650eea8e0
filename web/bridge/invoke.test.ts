import bridgeConfig from '../../config/bridge.json';
import { invoke, isDesktop, noBridgeText } from './invoke';
import * as protocol from './protocol';

const w = window as unknown as Record<string, unknown>;

afterEach(() => {
  delete w[bridgeConfig.bridgeGlobal];
  delete w[bridgeConfig.hostFlag];
});

function installBridge(answer: (...args: unknown[]) => Promise<unknown>) {
  const fake = vi.fn(answer);
  w[bridgeConfig.bridgeGlobal] = Object.freeze({ label: 'main', invoke: fake });
  return fake;
}

describe('invoke', () => {
  it('rejects with a clear text when the page has no host bridge', async () => {
    await expect(invoke('plugin:sql|load', { db: 'sqlite:main.db' })).rejects.toBe(noBridgeText);
  });

  it('hands the command, its arguments and extra headers to the injected bridge and resolves its answer', async () => {
    const fake = installBridge(async () => ['sqlite:main.db']);
    await expect(invoke('plugin:sql|load', { db: 'sqlite:main.db' })).resolves.toEqual(['sqlite:main.db']);
    const bytes = new Uint8Array([1, 2]);
    await invoke('plugin:fs|write_file', bytes, { headers: { path: 'a%20b.ods', options: '{}' } });
    expect(fake.mock.calls).toEqual([
      ['plugin:sql|load', { db: 'sqlite:main.db' }, undefined],
      ['plugin:fs|write_file', bytes, { path: 'a%20b.ods', options: '{}' }],
    ]);
  });

  it('sends an empty object when no arguments are given', async () => {
    const fake = installBridge(async () => null);
    await expect(invoke('plugin:autostart|is_enabled')).resolves.toBeNull();
    expect(fake).toHaveBeenCalledWith('plugin:autostart|is_enabled', {}, undefined);
  });

  it.each([
    ['a rejection text', () => Promise.reject('database sqlite:x.db not loaded'), 'database sqlite:x.db not loaded'],
    [
      'a throw of the bridge itself',
      () => {
        throw 'broken';
      },
      'broken',
    ],
  ])('passes on %s unchanged', async (_name, answer, expected) => {
    installBridge(answer);
    await expect(invoke('plugin:sql|select', {})).rejects.toBe(expected);
  });
});

describe('isDesktop', () => {
  it.each([
    [true, true],
    [false, false],
    ['true', false],
    [1, false],
    [undefined, false],
  ])('with the host flag %j is %j', (flag, expected) => {
    if (flag !== undefined) w[bridgeConfig.hostFlag] = flag;
    expect(isDesktop()).toBe(expected);
  });
});

describe('protocol', () => {
  it('re-exports the shared names as they stand in the shared file', () => {
    const { bridgeGlobal, hostFlag, keyHeader, callbackHeader, errorHeader, pathHeader, optionsHeader } = protocol;
    expect({ bridgeGlobal, hostFlag, keyHeader, callbackHeader, errorHeader, pathHeader, optionsHeader }).toEqual(
      bridgeConfig,
    );
  });
});
