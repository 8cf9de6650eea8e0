// One boat's figures and incident reports, and the bar-chart button that opens them in a dialog.
import { ChartColumn } from 'lucide-react';
import { formatDateTimeFr, readDate } from '@/model/dates';
import { useIncidentStore } from '@/model/incident-store';
import { Dialog, DialogContent, DialogTrigger } from '@/shell/ui/dialog';
import { Loader } from '@/shell/ui/loader';
import { DurationLines } from './duration-lines';
import { StatisticsError } from './statistics-error';
import { useBoatStatisticsState } from './use-statistics';

const when = (datetime: string) => {
  const date = readDate(datetime);
  return Number.isNaN(date.getTime()) ? datetime : formatDateTimeFr(date);
};

export function BoatInformation({ boatId }: { boatId: string }) {
  const { data: stats, errorMessage } = useBoatStatisticsState(boatId);
  useIncidentStore((s) => s.incidents);
  const incidents = useIncidentStore.getState().getIncidentsByBoatId(boatId);
  if (!stats) return errorMessage ? <StatisticsError message={errorMessage} /> : <Loader />;
  return (
    <div className="flex flex-col gap-1">
      <h3 className="font-medium">Statistiques</h3>
      <DurationLines stats={stats} />
      <h3 className="mt-3 font-medium">Incidents</h3>
      {incidents.length === 0 ? (
        <p>Aucun incident</p>
      ) : (
        <ul className="list-disc pl-5">
          {incidents.map((incident) => (
            <li key={incident.id}>
              <b>{when(incident.datetime)}</b> - {incident.message}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function BoatInformationDialog({ boatId, boatName }: { boatId: string; boatName: string }) {
  return (
    <Dialog>
      <DialogTrigger asChild>
        <button
          type="button"
          aria-label="Statistiques du bateau"
          className="flex h-12 w-12 items-center justify-center hover:bg-gray-100"
        >
          <ChartColumn aria-hidden className="w-4 text-steel-blue-800" />
        </button>
      </DialogTrigger>
      <DialogContent title={`Informations à propos de ${boatName}`} className="max-w-[32rem]">
        <BoatInformation boatId={boatId} />
      </DialogContent>
    </Dialog>
  );
}
