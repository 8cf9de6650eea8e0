// The table of every rower's sessions and durations, longest total first.
export function AllRowersStatistics() {
  return null;
}
