// The table of every boat's sessions and durations, and the toolbar button that opens it.
export function AllBoatsStatistics() {
  return null;
}
export function AllBoatsStatisticsDialog() {
  return null;
}
