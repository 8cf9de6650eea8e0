// The bottom bar: the product button (version, zoom, leaving the application) and the page buttons.
// "Gestion" asks for the administrator password at every press; the other pages switch at once.
import { useState, type ComponentType } from 'react';
import { BookOpen, Lock, LogOut, Ship } from 'lucide-react';
import logoUrl from '@/assets/logo.svg';
import { getErrorMessage } from '@/model/errors';
import { mergeClassNames } from '@/model/class-names';
import { useNavigationStore, type PageKey } from './navigation-store';
import { closeApp, promptAdminPassword, useAdmin } from './use-admin';
import { APP_VERSION } from './version';
import { useZoom } from './zoom';
import { toast } from './toast';
import { Button } from './ui/button';
import { ConfirmDialog } from './ui/confirm-dialog';
import { Popover, PopoverContent, PopoverTrigger } from './ui/popover';

interface NavButtonProps {
  page: PageKey;
  currentPage: PageKey;
  setPage: (page: PageKey) => void;
  icon: ComponentType<{ className?: string }>;
  label: string;
}

export function NavButton({ page, currentPage, setPage, icon: Icon, label }: NavButtonProps) {
  const { askForAdminAccess } = useAdmin();
  const isCurrent = page === currentPage;

  const onClick = async () => {
    if (page !== 'parameters') {
      setPage(page);
      return;
    }
    try {
      if (await askForAdminAccess()) setPage('parameters');
    } catch (error) {
      toast.error(getErrorMessage(error));
    }
  };

  const className = mergeClassNames(
    'flex-1 overflow-hidden rounded-md border bg-white shadow-md',
    isCurrent && 'border-steel-blue-900 bg-gray-100 bg-pattern',
  );
  return (
    <button type="button" aria-current={isCurrent ? 'page' : undefined} className={className} onClick={onClick}>
      <span className="bg-radial-white flex h-full w-full items-center justify-center gap-2 px-4 py-3 text-sm font-medium text-steel-blue-800">
        <Icon className="h-4 w-4" aria-hidden="true" />
        {label}
      </span>
    </button>
  );
}

function ProductMenu({ onClose }: { onClose: () => void }) {
  const { zoomIn, zoomOut, zoomPercentage } = useZoom();
  return (
    <Popover>
      <PopoverTrigger asChild>
        <button
          type="button"
          className="flex min-w-48 items-center gap-2 rounded-md bg-steel-blue-800 px-3 py-2 shadow-md hover:bg-steel-blue-900"
        >
          <img src={logoUrl} alt="" className="h-6 w-6" />
          <span className="flex flex-col items-start text-left text-white">
            <span className="text-sm font-medium">Vantrel</span>
            <span className="text-xs">{`Logbook v${APP_VERSION}`}</span>
          </span>
        </button>
      </PopoverTrigger>
      <PopoverContent aria-label="Menu de l'application" className="flex w-48 flex-col gap-2 p-2">
        <div className="flex items-center rounded border border-steel-blue-100 bg-steel-blue-50 text-steel-blue-800">
          <button type="button" aria-label="Réduire le zoom" className="h-8 w-8" onClick={zoomOut}>
            -
          </button>
          <span className="flex-1 text-center">{`Zoom ${zoomPercentage}%`}</span>
          <button type="button" aria-label="Agrandir le zoom" className="h-8 w-8" onClick={zoomIn}>
            +
          </button>
        </div>
        <button
          type="button"
          className="flex items-center gap-2 whitespace-nowrap rounded border border-error-100 bg-error-50 px-2 py-1 text-error-800 hover:bg-error-100"
          onClick={onClose}
        >
          <LogOut className="h-4 w-4" aria-hidden="true" />
          Fermer l&apos;application
        </button>
      </PopoverContent>
    </Popover>
  );
}

export function MenuBar() {
  const page = useNavigationStore((state) => state.navigation.page);
  const setPage = useNavigationStore((state) => state.setPage);
  const [isCloseConfirmOpen, setCloseConfirmOpen] = useState(false);

  const leave = async () => {
    setCloseConfirmOpen(false);
    // Let the confirmation release its focus trap first, or it pulls the focus back from the prompt.
    await new Promise((resolve) => setTimeout(resolve, 0));
    try {
      await closeApp(await promptAdminPassword());
    } catch (error) {
      // A refused close would otherwise be an unhandled rejection with the app silently still open.
      toast.error(`Impossible de fermer l'application : ${getErrorMessage(error)}`);
    }
  };

  return (
    <nav className="flex w-full gap-1">
      <ProductMenu onClose={() => setCloseConfirmOpen(true)} />
      <NavButton page="boathouse" currentPage={page} setPage={setPage} icon={Ship} label="Boathouse" />
      <NavButton page="logbook" currentPage={page} setPage={setPage} icon={BookOpen} label="Logbook" />
      <NavButton page="parameters" currentPage={page} setPage={setPage} icon={Lock} label="Gestion" />
      <ConfirmDialog
        title="Fermer l'application ?"
        description="Vous allez fermer l'application. Aucune donnée ne sera perdue."
        isOpen={isCloseConfirmOpen}
        cancelElement={
          <Button variant="primary" type="button" onClick={() => setCloseConfirmOpen(false)}>
            Annuler
          </Button>
        }
        confirmElement={
          <Button color="danger" type="button" onClick={leave}>
            Fermer l&apos;application
          </Button>
        }
      />
    </nav>
  );
}
