// The right half of the logbook page: every incident report, newest first, read from the store.
import { MessageSquare, Siren } from 'lucide-react';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { formatTimeFr, readDate } from '@/model/dates';
import { useIncidentStore } from '@/model/incident-store';
import { PanelHeader } from './panel-header';

export function IncidentTimeCell({ datetime }: { datetime: string }) {
  const date = readDate(datetime);
  if (Number.isNaN(date.getTime())) return <div className="text-xs">{datetime}</div>;
  return (
    <div className="flex flex-col text-right text-xs">
      <span>{date.toLocaleDateString()}</span>
      <span>{formatTimeFr(date)}</span>
    </div>
  );
}

export function IncidentHistoryList() {
  // Subscribed to the list itself, so every change of the store redraws it.
  useIncidentStore((s) => s.incidents);
  const getIncidents = useIncidentStore((s) => s.getIncidents);
  const getBoatById = useClubOverviewStore((s) => s.getBoatById);
  useClubOverviewStore((s) => s.clubOverview);
  const sorted = getIncidents();
  if (sorted.length === 0) return <p className="p-4 text-center">Aucun incident</p>;
  return (
    // Focusable, so that a keyboard scrolls it: it holds no control, and WebKit makes no scroll container focusable.
    // eslint-disable-next-line jsx-a11y/no-noninteractive-tabindex -- see above
    <ul tabIndex={0} className="flex-1 overflow-y-auto">
      {sorted.map((incident) => (
        <li key={incident.id} className="flex gap-4 px-4 py-2 odd:bg-white even:bg-gray-100">
          <div className="font-mono">
            <IncidentTimeCell datetime={incident.datetime} />
          </div>
          <div className="flex min-w-0 flex-1 flex-col">
            <span className="font-mono">{getBoatById(incident.boatId)?.name ?? 'NAME_NOT_FOUND'}</span>
            <span className="flex min-w-0 items-center gap-1 text-sm text-gray-550">
              <MessageSquare aria-hidden className="h-3 w-3 shrink-0" />
              <span className="min-w-0 break-words">{incident.message || 'Aucun message'}</span>
            </span>
          </div>
        </li>
      ))}
    </ul>
  );
}

export function IncidentHistoryPanel() {
  return (
    <section className="flex min-h-0 min-w-0 flex-1 flex-col bg-white shadow" aria-label="Historique des incidents">
      <PanelHeader icon={<Siren aria-hidden className="h-5 w-5" />} title="Historique des incidents" />
      <IncidentHistoryList />
    </section>
  );
}
