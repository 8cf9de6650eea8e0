// The sessions whose end is being saved now: one end of a session at a time, whatever dialog asks.
// The end dialog reads it too, and cannot be dismissed while its session's end is in flight.
import { create } from 'zustand';

interface EndingSessionsState {
  ids: string[];
  /** Claims the session's end; false when an end of it is already in flight. */
  begin: (sessionId: string) => boolean;
  finish: (sessionId: string) => void;
}

export const useEndingSessions = create<EndingSessionsState>()((set, get) => ({
  ids: [],
  begin: (sessionId) => {
    if (get().ids.includes(sessionId)) return false;
    set({ ids: [...get().ids, sessionId] });
    return true;
  },
  finish: (sessionId) => set({ ids: get().ids.filter((id) => id !== sessionId) }),
}));
