// Figures per rower, per boat and for the club, computed here from plain selects of the logbook.
// Placeholder signatures; the queries follow.
export interface ClubStatistics {
  count: number;
  totalDuration: number;
}
export interface UsageCount {
  id: string;
  count: number;
}
export interface RowerStatisticsResult extends ClubStatistics {
  mostUsedBoats: UsageCount[];
  mostFrequentPartners: UsageCount[];
}
export interface RowerStatisticsRow extends ClubStatistics {
  rowerId: string;
}
export interface BoatStatisticsRow extends ClubStatistics {
  boatId: string;
}

export async function getClubStatistics(): Promise<ClubStatistics> {
  return { count: 0, totalDuration: 0 };
}
export async function getBoatStatistics(_boatId: string): Promise<ClubStatistics> {
  return { count: 0, totalDuration: 0 };
}
export async function getRowerStatistics(_rowerId: string): Promise<RowerStatisticsResult> {
  return { count: 0, totalDuration: 0, mostUsedBoats: [], mostFrequentPartners: [] };
}
export async function getAllRowersStatistics(): Promise<RowerStatisticsRow[]> {
  return [];
}
export async function getAllBoatsStatistics(): Promise<BoatStatisticsRow[]> {
  return [];
}
