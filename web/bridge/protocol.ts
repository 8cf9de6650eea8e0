// The names both sides of the command bridge agree on, read from the one shared file.
// Never retype these texts: the host's injected script and the C++ read the same file.
import bridge from '../../config/bridge.json';

export const bridgeGlobal = bridge.bridgeGlobal;
export const hostFlag = bridge.hostFlag;
export const keyHeader = bridge.keyHeader;
export const callbackHeader = bridge.callbackHeader;
export const errorHeader = bridge.errorHeader;
export const pathHeader = bridge.pathHeader;
export const optionsHeader = bridge.optionsHeader;

/** A command's arguments: a JSON object, or the raw bytes of a file-writing command. */
export type InvokePayload = Record<string, unknown> | Uint8Array | ArrayBuffer;

/** What the host injects as `window[bridgeGlobal]`: frozen, with the key kept out of reach in its closure. */
export interface HostBridge {
  readonly label: string;
  invoke(cmd: string, payload?: InvokePayload, headers?: Record<string, string>): Promise<unknown>;
}
