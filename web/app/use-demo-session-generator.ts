// The first-run page's hook over the demo history: generate the year from the club as it is then, and save it.
import { useClubOverviewStore } from '@/model/club-overview-store';
import { SessionDatabaseRepository } from '@/database/session-database-repository';
import type { DemoSaveOutcome } from './demo-data';
import { saveDemoYear } from './demo-run';

/** Resolves once the last chunk is saved; rejects when a save rejects (the logbook cannot be opened). */
export function useDemoSessionGenerator(): () => Promise<DemoSaveOutcome> {
  const getAllRoutes = useClubOverviewStore((state) => state.getAllRoutes);
  const getAllBoats = useClubOverviewStore((state) => state.getAllBoats);
  const getAllRowers = useClubOverviewStore((state) => state.getAllRowers);
  const repository = new SessionDatabaseRepository();
  return () => saveDemoYear({ routes: getAllRoutes(), boats: getAllBoats(), rowers: getAllRowers() }, repository);
}
