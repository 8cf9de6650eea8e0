// The first-run page's hook over the demo history: generate the year from the club as it is then, and save it.
// The repository, and the query builder under it, load with the operation's first call, not with the page.
import { useClubOverviewStore } from '@/model/club-overview-store';
import type { DemoSaveOutcome } from './demo-data';
import { saveDemoYear } from './demo-run';

/** Resolves once the last chunk is saved; rejects when a save rejects (the logbook cannot be opened). */
export function useDemoSessionGenerator(): () => Promise<DemoSaveOutcome> {
  const getAllRoutes = useClubOverviewStore((state) => state.getAllRoutes);
  const getAllBoats = useClubOverviewStore((state) => state.getAllBoats);
  const getAllRowers = useClubOverviewStore((state) => state.getAllRowers);
  return async () => {
    const { SessionDatabaseRepository } = await import('@/database/session-database-repository');
    const club = { routes: getAllRoutes(), boats: getAllBoats(), rowers: getAllRowers() };
    return saveDemoYear(club, new SessionDatabaseRepository());
  };
}
