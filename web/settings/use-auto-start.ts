// Start at login through the host's autostart commands: the state shown and the two switches.
// Answers can arrive in any order: only the answer to the newest request may set the state.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '@/bridge/invoke';
import { getErrorMessage } from '@/model/errors';
import { toast } from '@/shell/toast';

type AutoStartState = 'pending' | 'activated' | 'not-activated';

export const enableFailedText = "Le démarrage automatique n'a pas pu être activé";
export const disableFailedText = "Le démarrage automatique n'a pas pu être désactivé";

/** True when the host says start at login is off now; false when it is on or cannot tell. */
const isOffNow = () =>
  invoke<boolean>('plugin:autostart|is_enabled', {}).then(
    (enabled) => enabled === false,
    () => false,
  );

export function useAutoStart() {
  const [autoStartState, setAutoStartState] = useState<AutoStartState>('pending');
  const latestRequest = useRef(0);
  const switching = useRef(0);
  const mounted = useRef(false);

  const askHost = useCallback(() => {
    const request = ++latestRequest.current;
    invoke<boolean>('plugin:autostart|is_enabled', {}).then(
      (enabled) => {
        if (mounted.current && request === latestRequest.current) {
          setAutoStartState(enabled === true ? 'activated' : 'not-activated');
        }
      },
      (error: unknown) => console.error('plugin:autostart|is_enabled failed:', error),
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Asked after every drawing; not while a switch is under way, whose end asks again.
  useEffect(() => {
    if (switching.current === 0) askHost();
  });

  const switchTo = useCallback(
    async (command: string, target: AutoStartState, failedText: string) => {
      const request = ++latestRequest.current;
      switching.current += 1;
      const reached = () => {
        if (mounted.current && request === latestRequest.current) setAutoStartState(target);
      };
      try {
        await invoke(command, {});
        reached();
      } catch (error) {
        // Off is what was asked: an entry already removed outside the application leaves nothing to undo.
        if (target === 'not-activated' && (await isOffNow())) reached();
        else {
          console.error(`${command} failed:`, error);
          toast.error(`${failedText} : ${getErrorMessage(error)}`);
        }
      } finally {
        switching.current -= 1;
        if (mounted.current && switching.current === 0) askHost();
      }
    },
    [askHost],
  );

  const enableAutoStart = useCallback(
    () => switchTo('plugin:autostart|enable', 'activated', enableFailedText),
    [switchTo],
  );
  const disableAutoStart = useCallback(
    () => switchTo('plugin:autostart|disable', 'not-activated', disableFailedText),
    [switchTo],
  );

  return { autoStartState, enableAutoStart, disableAutoStart };
}
