// One rower's figures: sessions, time on the water, most used boats and most frequent partners.
import { useClubOverviewStore } from '@/model/club-overview-store';
import { Loader } from '@/shell/ui/loader';
import { DurationLines } from './duration-lines';
import { StatisticsError } from './statistics-error';
import { useRowerStatisticsState } from './use-statistics';

export function RowerStatistics({ rowerId }: { rowerId: string }) {
  const { data: stats, errorMessage } = useRowerStatisticsState(rowerId);
  const getBoatById = useClubOverviewStore((s) => s.getBoatById);
  const getRowerById = useClubOverviewStore((s) => s.getRowerById);
  if (!stats) return errorMessage ? <StatisticsError message={errorMessage} /> : <Loader />;
  return (
    <div className="flex flex-col gap-1">
      <h3 className="font-medium">Statistiques générales</h3>
      <DurationLines stats={stats} />
      <h3 className="mt-3 font-medium">Bateaux les plus utilisés</h3>
      {stats.mostUsedBoats.length === 0 ? (
        <p>Aucun bateau utilisé</p>
      ) : (
        stats.mostUsedBoats.map((usage) => (
          <p key={usage.id}>
            {getBoatById(usage.id)?.name || 'NAME_NOT_FOUND'} <b> - {usage.count} utilisations</b>
          </p>
        ))
      )}
      <h3 className="mt-3 font-medium">Partenaires les plus fréquents</h3>
      {stats.mostFrequentPartners.length === 0 ? (
        <p>Aucun partenaire trouvé</p>
      ) : (
        stats.mostFrequentPartners.map((usage) => (
          <p key={usage.id}>
            {getRowerById(usage.id)?.name || 'NAME_NOT_FOUND'} <b> - {usage.count} sessions</b>
          </p>
        ))
      )}
    </div>
  );
}
