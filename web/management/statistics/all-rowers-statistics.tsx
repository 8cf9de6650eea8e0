// The table of every rower's sessions and durations, longest total first.
import { Loader } from '@/shell/ui/loader';
import { StatisticsError } from './statistics-error';
import { DurationsTable } from './statistics-table';
import { useAllRowersStatisticsState } from './use-statistics';

export function AllRowersStatistics() {
  const { data, errorMessage } = useAllRowersStatisticsState();
  if (!data) return errorMessage ? <StatisticsError message={errorMessage} /> : <Loader />;
  return <DurationsTable nameKey="rowerId" nameTitle="Rameur" rows={data} />;
}
