// Drives the start-session use case for the start form: an error text, or a pending confirmation
// that one of the accept actions answers by running again with more checks ignored.
import { useCallback, useRef, useState } from 'react';
import { boatLevelConfigStore } from '@/model/boat-level-config-store';
import { useStartSessionRepository } from './start-session-repository';
import {
  StartSessionUseCase,
  readStartCheckRefusal,
  type SessionToStart,
  type StartCheckRefusal,
  type StartSessionLevelStore,
  type StartSessionParams,
} from './start-session-use-case';

export function useStartSession(onSessionStarted: () => void) {
  const repository = useStartSessionRepository();
  const [startSessionError, setStartSessionError] = useState('');
  const [alert, setAlert] = useState<StartCheckRefusal | null>(null);
  const [isStarting, setIsStarting] = useState(false);
  // A ref, not the state: two clicks in the same frame both see the state of the last render.
  const running = useRef(false);

  const run = useCallback(
    async (sessionToStart: SessionToStart, params: StartSessionParams, dropAlert = false) => {
      if (running.current) return;
      running.current = true;
      if (dropAlert) setAlert(null);
      setIsStarting(true);
      setStartSessionError('');
      try {
        const levelStore = boatLevelConfigStore.getState() as StartSessionLevelStore;
        const useCase = new StartSessionUseCase(repository, levelStore);
        const [error] = await useCase.execute({ sessionToStart, params });
        if (!error) {
          onSessionStarted();
          return;
        }
        const refusal = readStartCheckRefusal(error);
        if (refusal) setAlert(refusal);
        else setStartSessionError(error.message);
      } finally {
        running.current = false;
        setIsStarting(false);
      }
    },
    [repository, onSessionStarted],
  );

  const startSession = useCallback((s: SessionToStart) => run(s, {}), [run]);

  const fixInputs = useCallback(() => setAlert(null), []);

  const acceptBadAmountOfRowers = useCallback(
    (s: SessionToStart) => run(s, { ignoreRowersNumberError: true }, true),
    [run],
  );

  const acceptToHaveSameRowersAlreadyOnStartedSession = useCallback(
    (s: SessionToStart) => run(s, { ignoreRowersNumberError: true, ignoreRowersAlreadyOnSessionError: true }, true),
    [run],
  );

  const acceptToHaveInvalidRowersLevel = useCallback(
    (s: SessionToStart) =>
      run(
        s,
        { ignoreRowersNumberError: true, ignoreRowersAlreadyOnSessionError: true, ignoreRowersLevelError: true },
        true,
      ),
    [run],
  );

  return {
    startSession,
    startSessionError,
    alert,
    isStarting,
    fixInputs,
    acceptBadAmountOfRowers,
    acceptToHaveSameRowersAlreadyOnStartedSession,
    acceptToHaveInvalidRowersLevel,
  };
}
