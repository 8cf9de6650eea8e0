// Runs one export: the sessions whose start lies on the chosen days, to a file in Downloads.
// Failures become error toasts; the export changes no data.
import { useState } from 'react';
import { sessionHistoryRepository } from '@/database/session-history-repository';
import { getErrorMessage } from '@/model/errors';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useIncidentStore } from '@/model/incident-store';
import { toast } from '@/shell/toast';
import { exportFileName, startOfNamedDay } from './export-range';
import { exportSessionsFile } from './export-sessions-file';
import type { SessionExportValues } from './session-export-schema';
import { toSessionExportRow, type ExportLookups } from './session-export-row';

const EXPORT_MAX_SESSIONS = 999_999;

function storeLookups(): ExportLookups {
  const club = useClubOverviewStore.getState();
  const incidents = useIncidentStore.getState();
  return {
    getBoatById: (id) => club.getBoatById(id),
    getRouteById: (id) => club.getRouteById(id),
    getRowerById: (id) => club.getRowerById(id),
    getIncident: (id) => incidents.getIncident(id),
  };
}

export function useExportSessions() {
  const [isLoading, setIsLoading] = useState(false);
  const [fileName, setFileName] = useState('');
  const [isExportSuccess, setIsExportSuccess] = useState(false);

  async function exportSessions(values: SessionExportValues) {
    setIsLoading(true);
    const name = exportFileName(new Date(), values.fileType);
    setFileName(name);
    try {
      const rows = await sessionHistoryRepository.getSessions({
        maxPageSize: EXPORT_MAX_SESSIONS,
        skip: 0,
        order: { startDateTime: 'DESC' },
        fromDate: startOfNamedDay(values.fromDate),
        toDate: startOfNamedDay(values.toDate),
      });
      const lookups = storeLookups();
      const data = rows.map((row) => toSessionExportRow(row, lookups));
      if (data.length === 0) {
        toast.error('Aucune session trouvée avec ces filtres');
        return;
      }
      setFileName(await exportSessionsFile({ data, fileName: name, fileType: values.fileType }));
      setIsExportSuccess(true);
    } catch (e) {
      toast.error(`Erreur lors de l'export (${getErrorMessage(e)})`);
    } finally {
      setIsLoading(false);
    }
  }

  return { exportSessions, isLoading, fileName, isExportSuccess, closeSuccess: () => setIsExportSuccess(false) };
}
