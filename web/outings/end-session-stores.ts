// A copy of what ending a session changes in the stores, and how to put it back.
// Used to take an end back when a store refuses its write after the logbook row is in.
import { useSessionStore } from '@/model/session-store';
import { useIncidentStore } from '@/model/incident-store';

export function captureSessionStores(): () => void {
  const sessions = useSessionStore.getState().session;
  const incidents = useIncidentStore.getState().incidents;
  return () => {
    // Each put back on its own: a refused write of the one must not keep the other from memory.
    try {
      useSessionStore.setState({ session: sessions });
    } finally {
      useIncidentStore.setState({ incidents });
    }
  };
}
