// The table of every boat's sessions and durations, and the toolbar button that opens it.
import { ChartColumn } from 'lucide-react';
import { Button } from '@/shell/ui/button';
import { Dialog, DialogContent, DialogTrigger } from '@/shell/ui/dialog';
import { Loader } from '@/shell/ui/loader';
import { formatDuration } from './format-duration';
import { averageDuration } from './statistics-figures';
import { StatisticsError } from './statistics-error';
import { StatisticsTable } from './statistics-table';
import { useAllBoatsStatisticsState } from './use-statistics';

const headers = {
  boatId: 'Bateau',
  count: 'Nombre de sessions',
  totalDuration: 'Durée totale',
  averageDuration: 'Durée moyenne / session',
};

export function AllBoatsStatistics() {
  const { data, errorMessage } = useAllBoatsStatisticsState();
  if (!data) return errorMessage ? <StatisticsError message={errorMessage} /> : <Loader />;
  const stats = data.map((row) => ({
    boatId: row.boatId,
    count: String(row.count),
    totalDuration: formatDuration(row.totalDuration),
    averageDuration: formatDuration(averageDuration(row)),
  }));
  return <StatisticsTable headers={headers} stats={stats} />;
}

export function AllBoatsStatisticsDialog() {
  return (
    <Dialog>
      <DialogTrigger asChild>
        <Button type="button" className="gap-2">
          <ChartColumn aria-hidden className="w-4" />
          Statistiques bateaux
        </Button>
      </DialogTrigger>
      <DialogContent title="Statistiques bateaux" className="overflow-y-auto">
        <AllBoatsStatistics />
      </DialogContent>
    </Dialog>
  );
}
