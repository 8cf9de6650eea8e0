// One page of the logbook, newest start first, with the page count.
// Loads may overlap on quick page changes: only the latest one started writes its result.
// A failed load shows the error toast and the error lines; the rows of the last good load stay.
import { useCallback, useEffect, useRef, useState } from 'react';
import { sessionHistoryRepository } from '@/database/session-history-repository';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { getErrorMessage } from '@/model/errors';
import { toast } from '@/shell/toast';
import { toLogbookSession, type LogbookSession } from './logbook-session';

export function useSessionHistory({ pageSize }: { pageSize: number }) {
  const [currentPage, setCurrentPage] = useState(1);
  const [numberOfPages, setNumberOfPages] = useState(0);
  const [loading, setLoading] = useState(true);
  const [sessions, setSessions] = useState<LogbookSession[]>([]);
  const [errorMessage, setErrorMessage] = useState<string | null>(null);
  const latestLoad = useRef(0);

  const load = useCallback(async () => {
    const loadId = ++latestLoad.current;
    const isLatest = () => loadId === latestLoad.current;
    setLoading(true);
    setErrorMessage(null);
    try {
      const count = await sessionHistoryRepository.getTotalNumberOfSessions();
      if (isLatest()) setNumberOfPages(Math.ceil(count / pageSize));
      const rows = await sessionHistoryRepository.getSessions({
        maxPageSize: pageSize,
        skip: (currentPage - 1) * pageSize,
        order: { startDateTime: 'DESC' },
      });
      const club = useClubOverviewStore.getState();
      const page = rows.map((row) => toLogbookSession(row, club));
      if (isLatest()) setSessions(page);
    } catch (e) {
      if (isLatest()) {
        const message = getErrorMessage(e);
        toast.error(message);
        setErrorMessage(message);
      }
    } finally {
      if (isLatest()) setLoading(false);
    }
  }, [currentPage, pageSize]);

  useEffect(() => {
    void load();
  }, [load]);

  return {
    numberOfPages,
    currentPage,
    next: () => setCurrentPage((p) => p + 1),
    prev: () => setCurrentPage((p) => p - 1),
    loading,
    sessions,
    errorMessage,
    refresh: load,
  };
}
