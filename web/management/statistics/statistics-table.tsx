// A bordered, scrolling table of text records under ordered column titles, and its use for the
// sessions and durations of every boat or rower.
import type { ClubStatistics } from './statistics-figures';
import { formatDuration } from './format-duration';
import { averageDuration } from './statistics-figures';

interface StatisticsTableProps<K extends string> {
  headers: Record<K, string>;
  stats: Array<Record<K, string>>;
}

export function StatisticsTable<K extends string>({ headers, stats }: StatisticsTableProps<K>) {
  const keys = Object.keys(headers) as K[];
  const cell = 'border border-gray-300 px-3 py-1 text-left first:border-l-0 last:border-r-0';
  return (
    // Focusable, so that a keyboard scrolls it: it holds no control, and WebKit makes no scroll container focusable.
    // eslint-disable-next-line jsx-a11y/no-noninteractive-tabindex -- see above
    <div tabIndex={0} className="max-h-[32rem] overflow-auto rounded-md border border-gray-300">
      <table className="w-full border-collapse">
        <thead>
          <tr>
            {keys.map((k) => (
              <th key={k} className={`${cell} border-t-0 font-medium`}>
                {headers[k]}
              </th>
            ))}
          </tr>
        </thead>
        <tbody className="[&>tr:last-child>td]:border-b-0">
          {stats.map((record, i) => (
            <tr key={i}>
              {keys.map((k) => (
                <td key={k} className={cell}>
                  {record[k]}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

/** One record per row: its name (or id) under `nameKey`, its number of sessions, total and average duration. */
export function DurationsTable<K extends 'boatId' | 'rowerId'>({
  nameKey,
  nameTitle,
  rows,
}: {
  nameKey: K;
  nameTitle: string;
  rows: ReadonlyArray<ClubStatistics & Record<K, string>>;
}) {
  const headers = {
    [nameKey]: nameTitle,
    count: 'Nombre de sessions',
    totalDuration: 'Durée totale',
    averageDuration: 'Durée moyenne / session',
  } as Record<K | 'count' | 'totalDuration' | 'averageDuration', string>;
  const stats = rows.map(
    (row) =>
      ({
        [nameKey]: row[nameKey],
        count: String(row.count),
        totalDuration: formatDuration(row.totalDuration),
        averageDuration: formatDuration(averageDuration(row)),
      }) as Record<K | 'count' | 'totalDuration' | 'averageDuration', string>,
  );
  return <StatisticsTable headers={headers} stats={stats} />;
}
