// A stand-in for what the desktop host injects into the page (its flag and its command bridge),
// for the settings' component tests: each command is answered by a handler the test gives.
import bridge from '../../config/bridge.json';

export interface FakeCall {
  command: string;
  args: unknown;
}

export type FakeHandler = (command: string, args: any) => unknown | Promise<unknown>;

export function installFakeHost(handler: FakeHandler) {
  const calls: FakeCall[] = [];
  const w = window as unknown as Record<string, unknown>;
  w[bridge.hostFlag] = true;
  w[bridge.bridgeGlobal] = Object.freeze({
    label: 'main',
    invoke: (command: string, args: unknown) => {
      calls.push({ command, args });
      try {
        return Promise.resolve(handler(command, args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
  });
  return {
    calls,
    commands: () => calls.map((call) => call.command),
    remove() {
      delete w[bridge.hostFlag];
      delete w[bridge.bridgeGlobal];
    },
  };
}

/** A promise settled from outside, to answer a command when the test decides. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}
