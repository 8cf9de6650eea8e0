// The tab "Vos parcours": add, rename and archive the club's routes, shown as chips in store order.
import { Pencil, Trash2 } from 'lucide-react';
import type { Route } from '@/model/types';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { showConfirm, showPrompt } from '@/shell/modal-dialogs';
import { toast } from '@/shell/toast';
import { Button } from '@/shell/ui/button';
import { acceptedName } from './name-answer';
import { IconButton, TabFrame } from './tab-frame';

async function addRoute() {
  const name = acceptedName(await showPrompt('Nom du parcours'));
  if (name === null) return;
  useClubOverviewStore.getState().addRoute(name);
  toast.success('Le parcours a été ajouté');
}

async function renameRoute(route: Route) {
  const name = acceptedName(await showPrompt('Nouveau nom du parcours', route.name));
  if (name === null) return;
  useClubOverviewStore.getState().updateRouteName(route.id, name);
  toast.success('Le nom du parcours a été modifié');
}

async function archiveRoute(route: Route) {
  const confirmed = await showConfirm(
    `Voulez-vous archiver le parcours "${route.name}" ? Il ne sera plus possible de renseigner des sorties avec ce parcours, mais les données enregistrées ne seront pas impactées.`,
  );
  if (!confirmed) return;
  useClubOverviewStore.getState().archiveRoute(route.id);
  toast.success('Le parcours a été supprimé');
}

export function RoutesTab() {
  const routes = useClubOverviewStore((state) => state.clubOverview.routes);
  const active = routes.filter((route) => !route.archivedAt);
  return (
    <TabFrame title="Vos parcours">
      <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-2">
        <Button type="button" className="w-full" onClick={() => void addRoute()}>
          Ajouter un parcours
        </Button>
        <ul className="flex flex-wrap gap-2">
          {active.map((route) => (
            <li
              key={route.id}
              aria-label={route.name}
              className="flex h-12 max-w-full items-center overflow-hidden rounded-md border border-gray-200"
            >
              <span className="min-w-0 truncate px-3" title={route.name}>
                {route.name}
              </span>
              <span aria-hidden className="h-12 w-px bg-gray-200" />
              <IconButton label="Renommer" onClick={() => void renameRoute(route)}>
                <Pencil aria-hidden className="h-4 w-4 text-steel-blue-800" />
              </IconButton>
              <span aria-hidden className="h-12 w-px bg-gray-200" />
              <IconButton label="Archiver" onClick={() => void archiveRoute(route)}>
                <Trash2 aria-hidden className="h-4 w-4 text-red-900" />
              </IconButton>
            </li>
          ))}
        </ul>
      </div>
    </TabFrame>
  );
}
