// Leaving the page's window: through the host's window command inside the desktop host,
// through the browser's own window close elsewhere.
import { invoke, isDesktop } from '@/bridge/invoke';
import { bridgeGlobal, type HostBridge } from '@/bridge/protocol';

export { isDesktop };

/** The label the host gave this page's window with its bridge; the app has one window, "main". */
function windowLabel(): string {
  const hostBridge = (window as unknown as Record<string, Partial<HostBridge> | undefined>)[bridgeGlobal];
  return typeof hostBridge?.label === 'string' ? hostBridge.label : 'main';
}

/**
 * Inside the desktop host: the promise of "plugin:window|close", rejected with the host's
 * error text when the host refuses. In a browser: asks the browser to close, answers nothing.
 */
export function closeWindow(): Promise<unknown> | undefined {
  if (isDesktop()) {
    console.log('closing desktop window');
    return invoke('plugin:window|close', { label: windowLabel() });
  }
  console.log('closing web window');
  window.close();
  return undefined;
}
