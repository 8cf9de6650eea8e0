// Deletes one finished session; a failure is shown as an error toast and never as a success.
import { useState } from 'react';
import { sessionHistoryRepository } from '@/database/session-history-repository';
import { getErrorMessage } from '@/model/errors';

export function useRemoveSession() {
  const [isRemoving, setIsRemoving] = useState(false);

  /** Rejects with the failure when the session could not be deleted. */
  async function removeSession(sessionId: string): Promise<void> {
    setIsRemoving(true);
    try {
      await sessionHistoryRepository.removeSession(sessionId);
    } finally {
      setIsRemoving(false);
    }
  }

  return { isRemoving, removeSession };
}

export const removalFailedMessage = (failure: unknown) =>
  `Erreur lors de la suppression de la session (${getErrorMessage(failure)})`;
