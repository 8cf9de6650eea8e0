// The scrolling list of one logbook page: time column, boat and route, crew, comment, delete.
import { MessageSquare, Trash2, User } from 'lucide-react';
import { formatDateTimeFr, formatTimeFr } from '@/model/dates';
import { Loader } from '@/shell/ui/loader';
import { formatDurationHoursMinutes, type LogbookSession } from './logbook-session';

/** A null time (none, or not held as a date by the logbook) reads as unknown. */
export function SessionTimeCell({ start, end }: { start: Date | null; end: Date | null }) {
  return (
    <div className="flex flex-col text-right text-xs">
      <span>{start ? start.toLocaleDateString() : 'Date inconnue'}</span>
      <span>
        {start ? formatTimeFr(start) : 'XX:XX'} - {end ? formatTimeFr(end) : 'XX:XX'}
      </span>
      <span>{formatDurationHoursMinutes(start && end ? Math.max(0, end.getTime() - start.getTime()) : 0)}</span>
    </div>
  );
}

/** Each row's delete button says which session it deletes: its start and its boat. */
function deleteLabel(session: LogbookSession): string {
  const when = session.startDateTime ? `du ${formatDateTimeFr(session.startDateTime)}` : 'de date inconnue';
  return `Supprimer la sortie ${when}, ${session.boat.name}`;
}

interface SessionHistoryListProps {
  sessionsInTableList: LogbookSession[];
  loading: boolean;
  errorMessage: string | null;
  refresh: () => Promise<void>;
  onDelete?: (session: LogbookSession) => void;
}

export function SessionHistoryList({ sessionsInTableList, loading, errorMessage, onDelete }: SessionHistoryListProps) {
  return (
    <div className="mb-14 flex-1 overflow-y-auto">
      {sessionsInTableList.length === 0 && !loading && !errorMessage && (
        <p className="p-4 text-center">Aucune session</p>
      )}
      {errorMessage && (
        <div role="alert" className="p-4 text-center text-error-600">
          <p>Erreur lors du chargement des sessions</p>
          <p>{errorMessage}</p>
        </div>
      )}
      {loading && (
        <div className="flex justify-center p-4">
          <Loader />
        </div>
      )}
      <ul>
        {sessionsInTableList.map((session) => (
          <li
            key={session.id}
            className="relative flex gap-4 px-4 py-2 odd:bg-white even:bg-gray-100"
            data-session-id={session.id}
          >
            <div className="font-mono">
              <SessionTimeCell start={session.startDateTime} end={session.endDateTime} />
            </div>
            <div className="flex min-w-0 flex-1 flex-col pr-6">
              <span className="break-words font-mono">
                {session.boat.name} <span className="text-gray-300">|</span>{' '}
                {session.route?.name ? session.route.name : 'Aucun parcours'}
              </span>
              {session.rowers.length > 0 && (
                <span className="flex items-center gap-1 text-sm text-gray-550">
                  <User aria-hidden className="h-3 w-3 shrink-0" />
                  <span className="min-w-0 break-words">{session.rowers.map((r) => r.name).join(', ')}</span>
                </span>
              )}
              {session.comment && (
                <span className="flex items-center gap-1 text-sm text-gray-550">
                  <MessageSquare aria-hidden className="h-3 w-3 shrink-0" />
                  <span className="min-w-0 break-words">{session.comment}</span>
                </span>
              )}
            </div>
            <button
              type="button"
              aria-label={deleteLabel(session)}
              className="absolute bottom-2 right-2 text-error-900"
              onClick={() => onDelete?.(session)}
            >
              <Trash2 aria-hidden className="h-4 w-4" />
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
