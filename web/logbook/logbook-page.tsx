// The page "logbook": the finished sessions on the left, the incident reports on the right.
import { IncidentHistoryPanel } from './incident-history-panel';
import { SessionHistoryPanel } from './session-history-panel';

export function LogbookPage() {
  return (
    <div className="flex h-full min-h-0 gap-1">
      <SessionHistoryPanel />
      <IncidentHistoryPanel />
    </div>
  );
}
