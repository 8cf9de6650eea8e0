// The left half of the logbook page: 24 sessions a page, deletion and export under the admin password.
import { useState } from 'react';
import { ChevronLeft, ChevronRight, FileUp, List } from 'lucide-react';
import { getErrorMessage } from '@/model/errors';
import { toast } from '@/shell/toast';
import { useAdmin } from '@/shell/use-admin';
import { Button } from '@/shell/ui/button';
import { Dialog, DialogContent } from '@/shell/ui/dialog';
import { SessionExportDialog } from './session-export-dialog';
import { PanelHeader } from './panel-header';
import { SessionHistoryList } from './session-history-list';
import type { LogbookSession } from './logbook-session';
import { removalFailedMessage, useRemoveSession } from './use-remove-session';
import { useSessionHistory } from './use-session-history';

const LOGBOOK_PAGE_SIZE = 24;

export function SessionHistoryPanel() {
  const history = useSessionHistory({ pageSize: LOGBOOK_PAGE_SIZE });
  const { askForAdminAccess } = useAdmin();
  const { removeSession } = useRemoveSession();
  const [isExportOpen, setIsExportOpen] = useState(false);

  async function deleteSession(session: LogbookSession) {
    if (!(await askForAdminAccess())) return;
    let removed = false;
    try {
      await removeSession(session.id);
      removed = true;
    } catch (e) {
      toast.error(removalFailedMessage(e));
    }
    // Reload either way: a failed delete may still have taken effect in part.
    await history.refresh();
    if (removed) toast.success('La session a été supprimée');
  }

  async function openExport() {
    if (await askForAdminAccess()) setIsExportOpen(true);
  }

  return (
    <section
      className="relative flex min-h-0 min-w-0 flex-1 flex-col bg-white shadow"
      aria-label="Historique des sorties"
    >
      <PanelHeader icon={<List aria-hidden className="h-5 w-5" />} title="Historique des sorties">
        <button
          type="button"
          className="flex items-center gap-2 rounded bg-gray-200 px-3 py-1 text-sm text-gray-800 hover:bg-gray-300"
          onClick={() => void openExport().catch((e) => toast.error(getErrorMessage(e)))}
        >
          <FileUp aria-hidden className="h-4 w-4" />
          Exporter
        </button>
      </PanelHeader>
      <Dialog open={isExportOpen} onOpenChange={setIsExportOpen}>
        <DialogContent title="Exporter l'historique des sorties" className="max-w-[36rem]">
          <SessionExportDialog closeDialog={() => setIsExportOpen(false)} />
        </DialogContent>
      </Dialog>
      <SessionHistoryList
        sessionsInTableList={history.sessions}
        loading={history.loading}
        errorMessage={history.errorMessage}
        refresh={history.refresh}
        onDelete={(s) => void deleteSession(s).catch((e) => toast.error(getErrorMessage(e)))}
      />
      <nav
        aria-label="Pagination"
        className="absolute bottom-0 left-0 flex items-center gap-2 bg-[#22426A] px-3 py-2 text-white"
      >
        <Button type="button" variant="outlined" onClick={history.prev} disabled={history.currentPage <= 1}>
          <ChevronLeft aria-label="Page précédente" className="h-4 w-4" />
        </Button>
        <Button
          type="button"
          variant="outlined"
          onClick={history.next}
          disabled={history.currentPage >= history.numberOfPages}
        >
          <ChevronRight aria-label="Page suivante" className="h-4 w-4" />
        </Button>
        <span className="italic">
          Page {history.currentPage} sur {history.numberOfPages}
        </span>
      </nav>
    </section>
  );
}
