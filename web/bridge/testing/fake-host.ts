// Test-only stand-in for what the desktop host injects into the page: its flag and its command bridge.
// Every command is recorded and answered by the handler the test gives (a value, a promise, or a thrown text).
import { vi } from 'vitest';
import { bridgeGlobal, hostFlag } from '@/bridge/protocol';

export interface HostCall {
  cmd: string;
  payload: unknown;
  headers?: Record<string, string>;
}

export type HostHandler = (cmd: string, payload: any, headers?: Record<string, string>) => unknown;

export function installFakeHost(handler: HostHandler = () => null) {
  const calls: HostCall[] = [];
  const invoke = vi.fn(async (cmd: string, payload?: unknown, headers?: Record<string, string>) => {
    calls.push({ cmd, payload, headers });
    return handler(cmd, payload, headers);
  });
  const w = window as unknown as Record<string, unknown>;
  w[hostFlag] = true;
  w[bridgeGlobal] = Object.freeze({ label: 'main', invoke });
  return {
    invoke,
    calls,
    commands: () => calls.map((call) => call.cmd),
    remove() {
      delete w[hostFlag];
      delete w[bridgeGlobal];
    },
  };
}

export type InstalledFakeHost = ReturnType<typeof installFakeHost>;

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
