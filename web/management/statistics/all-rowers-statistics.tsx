// The table of every rower's sessions and durations, longest total first.
import { Loader } from '@/shell/ui/loader';
import { formatDuration } from './format-duration';
import { averageDuration } from './statistics-figures';
import { StatisticsError } from './statistics-error';
import { StatisticsTable } from './statistics-table';
import { useAllRowersStatisticsState } from './use-statistics';

const headers = {
  rowerId: 'Rameur',
  count: 'Nombre de sessions',
  totalDuration: 'Durée totale',
  averageDuration: 'Durée moyenne / session',
};

export function AllRowersStatistics() {
  const { data, errorMessage } = useAllRowersStatisticsState();
  if (!data) return errorMessage ? <StatisticsError message={errorMessage} /> : <Loader />;
  const stats = data.map((row) => ({
    rowerId: row.rowerId,
    count: String(row.count),
    totalDuration: formatDuration(row.totalDuration),
    averageDuration: formatDuration(averageDuration(row)),
  }));
  return <StatisticsTable headers={headers} stats={stats} />;
}
