// Counting and ranking of the statistics, over rows as the host answers them. Pure functions.
import { parseDateText, readEndAfter } from '@/model/dates';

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

/** A `session` row as the host answers it: columns by name. */
export interface SessionRecord {
  id: string | null;
  boat_id: string | null;
  start_date_time: string | null;
  end_date_time: string | null;
}
/** A row of the rower statements: the session_rowers pair and its session's columns (null when gone). */
export interface RowerSessionRecord extends SessionRecord {
  session_id: string;
  rower_id: string;
}

const TOP_USAGE = 5;

const readTime = (text: string) => parseDateText(text).getTime();

function durationWith(
  time: (text: string) => number,
  start: string | null | undefined,
  end: string | null | undefined,
) {
  if (!start || !end) return 0;
  const from = time(start);
  let to = time(end);
  // In the hour the clocks go back, an end before its start is read at its second reading.
  if (to < from) to = readEndAfter(end, from).getTime();
  const ms = to - from;
  return ms > 0 ? ms : 0;
}

/**
 * Milliseconds from start to end, both read as local time, the end after the start where it can be; 0 unless both
 * are present and readable, and never below 0.
 */
export function sessionDuration(start: string | null | undefined, end: string | null | undefined): number {
  return durationWith(readTime, start, end);
}

/**
 * `sessionDuration` for many rows: each date text is read once. The all-rowers answer repeats every session
 * once per rower, and reading a local date text is the costliest step of the counting.
 */
function durationReader(): (row: SessionRecord) => number {
  const times = new Map<string, number>();
  const time = (text: string) => {
    let ms = times.get(text);
    if (ms === undefined) {
      ms = readTime(text);
      times.set(text, ms);
    }
    return ms;
  };
  return (row) => durationWith(time, row.start_date_time, row.end_date_time);
}

export const averageDuration = ({ count, totalDuration }: ClubStatistics) => (count === 0 ? 0 : totalDuration / count);

export function summarize(rows: readonly SessionRecord[]): ClubStatistics {
  const duration = durationReader();
  let totalDuration = 0;
  for (const row of rows) totalDuration += duration(row);
  return { count: rows.length, totalDuration };
}

/** Counts ids in the order first met, then the most frequent first (stable), the first five kept. */
export function topUsage(ids: Iterable<string>, limit = TOP_USAGE): UsageCount[] {
  const counts = new Map<string, UsageCount>();
  for (const id of ids) {
    const usage = counts.get(id);
    if (usage) usage.count++;
    else counts.set(id, { id, count: 1 });
  }
  return [...counts.values()].sort((a, b) => b.count - a.count).slice(0, limit);
}

/** Groups rows by a key in the order first met, then the longest total first (stable). */
export function groupByDuration<K extends string, R extends SessionRecord>(
  rows: readonly R[],
  key: K,
  keyOf: (row: R) => string,
): Array<Record<K, string> & ClubStatistics> {
  const duration = durationReader();
  const groups = new Map<string, Record<K, string> & ClubStatistics>();
  for (const row of rows) {
    const id = keyOf(row);
    let group = groups.get(id);
    if (!group) {
      group = { [key]: id, count: 0, totalDuration: 0 } as Record<K, string> & ClubStatistics;
      groups.set(id, group);
    }
    group.count++;
    group.totalDuration += duration(row);
  }
  return [...groups.values()].sort((a, b) => b.totalDuration - a.totalDuration);
}
