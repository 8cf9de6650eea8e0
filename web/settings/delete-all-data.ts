// Deleting all data: empties the logbook tables, then resets every club store and the first-run flag.
// Nothing is reset unless both deletes succeeded, so a failure never leaves a half-emptied club.
import { useCallback } from 'react';
import { getDatabase } from '@/database/database';
import { session, sessionRowers } from '@/database/schema';
import { runStatement } from '@/database/statement';
import { getErrorMessage } from '@/model/errors';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useSessionStore } from '@/model/session-store';
import { useIncidentStore } from '@/model/incident-store';
import { boatLevelConfigStore } from '@/model/boat-level-config-store';
import { useOnboardingStore } from '@/model/onboarding-store';
import { toast } from '@/shell/toast';

const deleteFailedText = "Les données n'ont pas pu être supprimées";

/** Answers true once everything is deleted; false after a failure, which the user has been told of. */
export async function deleteAllData(): Promise<boolean> {
  try {
    await getDatabase();
  } catch {
    // getDatabase has shown "Failed to load database" itself.
    return false;
  }
  try {
    await runStatement('rejects', (qb) => qb.delete(session));
    await runStatement('rejects', (qb) => qb.delete(sessionRowers));
  } catch (error) {
    console.error('❌ Failed to delete the logbook', error);
    toast.error(`${deleteFailedText} : ${getErrorMessage(error)}`);
    return false;
  }
  useSessionStore.getState().reset();
  useClubOverviewStore.getState().reset();
  useIncidentStore.getState().reset();
  boatLevelConfigStore.getState().reset();
  useOnboardingStore.getState().setOnboarded(false);
  return true;
}

export function useDeleteAllData(): () => Promise<boolean> {
  return useCallback(() => deleteAllData(), []);
}
