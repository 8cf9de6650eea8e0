// Builds the end-session use case over the live stores and the logbook.
// The undo puts the stores back and deletes the row again when a store refuses its write.
import { useSessionStore } from '@/model/session-store';
import { useIncidentStore } from '@/model/incident-store';
import { SessionDatabaseRepository } from '@/database/session-database-repository';
import { sessionHistoryRepository } from '@/database/session-history-repository';
import { EndSessionUseCase, type EndSessionUndo } from './end-session-use-case';
import { captureSessionStores } from './end-session-stores';

export const storesUndo: EndSessionUndo = {
  captureStores: captureSessionStores,
  removeSavedSession: (sessionId) => sessionHistoryRepository.removeSession(sessionId),
};

export function useEndSession(): EndSessionUseCase {
  return new EndSessionUseCase(
    useSessionStore.getState(),
    new SessionDatabaseRepository(),
    useIncidentStore.getState(),
    storesUndo,
  );
}
