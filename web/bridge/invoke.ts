// The page's one way to reach the desktop host: a named command with JSON arguments or raw bytes.
// The host injects the bridge before any page script; outside the host there is none and every command rejects.
import { bridgeGlobal, hostFlag, type HostBridge, type InvokePayload } from './protocol';

export const noBridgeText =
  "Le pont vers l'hôte de bureau est absent : cette commande ne fonctionne que dans l'application de bureau";

interface InvokeOptions {
  /** Extra request headers, such as `path` and `options` of the file commands. */
  headers?: Record<string, string>;
}

function hostBridge(): HostBridge | undefined {
  const candidate = (window as unknown as Record<string, unknown>)[bridgeGlobal] as HostBridge | undefined;
  return candidate && typeof candidate.invoke === 'function' ? candidate : undefined;
}

/**
 * Sends `cmd` to the host. Resolves with the command's JSON answer (null for an empty one);
 * rejects with the host's error text, a plain string, as the bridge gives it.
 */
export function invoke<T = unknown>(cmd: string, args?: InvokePayload, options?: InvokeOptions): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject(noBridgeText);
  try {
    return bridge.invoke(cmd, args ?? {}, options?.headers) as Promise<T>;
  } catch (failure) {
    return Promise.reject(failure);
  }
}

/** True exactly when the host marked this page as running inside it. */
export function isDesktop(): boolean {
  return (window as unknown as Record<string, unknown>)[hostFlag] === true;
}
