// The three lines shared by the rower and boat views: sessions, time on the water, average.
import { formatDuration } from './format-duration';
import { averageDuration, type ClubStatistics } from './statistics-figures';

export function DurationLines({ stats }: { stats: ClubStatistics }) {
  return (
    <>
      <p>
        Nombre de sessions : <b>{stats.count}</b>
      </p>
      <p>
        Temps passé sur l&apos;eau : <b>{formatDuration(stats.totalDuration)}</b>
      </p>
      <p>
        Moyenne temps / sessions : <b>{formatDuration(averageDuration(stats))}</b>
      </p>
    </>
  );
}
