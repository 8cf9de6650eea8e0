// Test-only stand-in for the host's injected bridge: answers by rules, else as an empty logbook would.
// Fakes the page's edge (window[bridgeGlobal]); everything above it runs for real.
import { installFakeHost } from '@/bridge/testing/fake-host';

interface BridgeCall {
  cmd: string;
  args: Record<string, unknown>;
  headers?: Record<string, string>;
}

type Answer = (call: BridgeCall) => unknown;

export interface FakeBridge {
  calls: BridgeCall[];
  /** The SQL texts sent with execute or select, in order. */
  queries(): string[];
  /** Answers the first matching command with `answer` (a value, or a thrown text to reject with). */
  on(match: (call: BridgeCall) => boolean, answer: Answer, times?: number): void;
  remove(): void;
}

const defaults: Answer = (call) => {
  if (call.cmd === 'plugin:sql|load') return call.args.db;
  if (call.cmd === 'plugin:sql|execute') return [0, 0];
  if (call.cmd === 'plugin:sql|select') return [];
  return null;
};

export function installFakeBridge(): FakeBridge {
  const calls: BridgeCall[] = [];
  const rules: Array<{ match: (c: BridgeCall) => boolean; answer: Answer; times: number }> = [];
  const host = installFakeHost((cmd, args, headers) => {
    const call: BridgeCall = { cmd, args: structuredClone(args), headers };
    calls.push(call);
    const rule = rules.find((r) => r.times !== 0 && r.match(call));
    if (rule) rule.times -= 1;
    return (rule?.answer ?? defaults)(call);
  });
  return {
    calls,
    queries: () => calls.filter((c) => c.cmd !== 'plugin:sql|load').map((c) => String(c.args.query)),
    on(match, answer, times = Infinity) {
      rules.push({ match, answer, times });
    },
    remove: () => host.remove(),
  };
}

/** A rule matcher: the command, and optionally a part of its SQL text. */
export const sql =
  (cmd: 'execute' | 'select', part?: string | RegExp) =>
  (call: BridgeCall): boolean =>
    call.cmd === `plugin:sql|${cmd}` &&
    (part === undefined ||
      (typeof part === 'string' ? String(call.args.query).includes(part) : part.test(String(call.args.query))));

/** An answer that rejects with the host's error text. */
export const fail = (text: string) => () => {
  throw text;
};
