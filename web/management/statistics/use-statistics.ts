// View hooks over the statistics: each asks its query when mounted; failures become error toasts.
// Placeholder signatures; the implementation follows.
import type { ClubStatistics, RowerStatisticsResult, RowerStatisticsRow, BoatStatisticsRow } from './statistics';

export function useClubStatistics(): ClubStatistics {
  return { count: 0, totalDuration: 0 };
}
export function useBoatStatistics(_boatId: string): ClubStatistics | undefined {
  return undefined;
}
export function useRowerStatistics(_rowerId: string): RowerStatisticsResult | undefined {
  return undefined;
}
export function useAllRowersStatistics(): RowerStatisticsRow[] | undefined {
  return undefined;
}
export function useAllBoatsStatistics(): BoatStatisticsRow[] | undefined {
  return undefined;
}
