// The table of every boat's sessions and durations, and the toolbar button that opens it.
import { ChartColumn } from 'lucide-react';
import { Button } from '@/shell/ui/button';
import { Dialog, DialogContent, DialogTrigger } from '@/shell/ui/dialog';
import { Loader } from '@/shell/ui/loader';
import { StatisticsError } from './statistics-error';
import { DurationsTable } from './statistics-table';
import { useAllBoatsStatisticsState } from './use-statistics';

export function AllBoatsStatistics() {
  const { data, errorMessage } = useAllBoatsStatisticsState();
  if (!data) return errorMessage ? <StatisticsError message={errorMessage} /> : <Loader />;
  return <DurationsTable nameKey="boatId" nameTitle="Bateau" rows={data} />;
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
