// The tab "Vos rameurs": the club's active rowers grouped by category, with search, paging,
// bulk add, single and bulk edit, archiving and the statistics dialogs.
import { useState } from 'react';
import { ChartColumn, Check, ChevronLeft, ChevronRight, Trash2 } from 'lucide-react';
import type { Rower } from '@/model/types';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { showConfirm } from '@/shell/modal-dialogs';
import { toast } from '@/shell/toast';
import { Button } from '@/shell/ui/button';
import { Dialog, DialogContent } from '@/shell/ui/dialog';
import { AllRowersStatistics } from './statistics/all-rowers-statistics';
import { RowerStatistics } from './statistics/rower-statistics';
import { AddRowersDialog } from './add-rowers-dialog';
import { BulkRowerEditForm } from './bulk-rower-edit-form';
import { defaultPageSize, normalizePageSize, pageCount, pageSizes, paginate } from './paginate';
import { RowerEditDialog } from './rower-edit-dialog';
import { getRowerCardBadge, groupPageByCategory, selectShownRowers } from './rower-list';
import { GroupHeader, IconButton, IconDialogButton, SearchField, TabFrame, VerticalSeparator } from './tab-frame';
import { useLocalStorage } from './use-local-storage';

export const pageSizeStorageKey = 'rower-crud-page-size';

interface BulkEditState {
  enabled: boolean;
  selectedRowers: string[];
}

export function RowersTab() {
  const rowers = useClubOverviewStore((state) => state.clubOverview.rowers);
  const [search, setSearch] = useState('');
  const [currentPage, setCurrentPage] = useState(1);
  const [bulkEdit, setBulkEdit] = useState<BulkEditState>({ enabled: false, selectedRowers: [] });
  const [bulkOpen, setBulkOpen] = useState(false);
  const [storedPageSize, setStoredPageSize] = useLocalStorage<unknown>(pageSizeStorageKey, defaultPageSize);
  const pageSize = normalizePageSize(storedPageSize);

  const shown = selectShownRowers(
    rowers.filter((rower) => !rower.archivedAt),
    search,
  );
  const pages = pageCount(shown.length, pageSize);
  const items = groupPageByCategory(paginate(shown, { currentPage, pageSize }));

  const toggleSelected = (id: string, selected: boolean) =>
    setBulkEdit((state) => ({
      ...state,
      selectedRowers: selected
        ? [...state.selectedRowers, id]
        : state.selectedRowers.filter((selectedId) => selectedId !== id),
    }));

  return (
    <TabFrame title="Vos rameurs">
      <div className="flex items-center gap-2 p-2">
        <AddRowersDialog />
        <AllRowersStatisticsDialog />
        <Button
          type="button"
          variant="outlined"
          aria-pressed={bulkEdit.enabled}
          onClick={() => setBulkEdit((state) => ({ enabled: !state.enabled, selectedRowers: [] }))}
        >
          {/* A drawn box, not a check box: a control inside a button is a second control to assistive technology. */}
          <span
            aria-hidden
            className="mr-2 flex h-4 w-4 items-center justify-center rounded border border-gray-400 bg-white text-steel-blue-800"
          >
            {bulkEdit.enabled && <Check className="h-3 w-3" strokeWidth={3} />}
          </span>
          Édition en masse
        </Button>
        {bulkEdit.enabled && (
          <>
            <Button type="button" variant="outlined" onClick={() => setBulkOpen(true)}>
              Éditer la sélection
            </Button>
            <Dialog open={bulkOpen} onOpenChange={setBulkOpen}>
              {bulkOpen && (
                <DialogContent
                  title={`Mettre à jour ${bulkEdit.selectedRowers.length} rameurs`}
                  className="max-w-[40rem]"
                >
                  <BulkRowerEditForm
                    rowersIds={bulkEdit.selectedRowers}
                    close={() => {
                      setBulkOpen(false);
                      setBulkEdit((state) => ({ ...state, enabled: false }));
                    }}
                  />
                </DialogContent>
              )}
            </Dialog>
          </>
        )}
        <SearchField
          placeholder="Rechercher un rameur"
          value={search}
          onChange={(value) => {
            setSearch(value);
            setCurrentPage(1);
          }}
        />
      </div>

      {/* Columns by the room the list has in rem, so that a zoom too takes columns away before a name is cut. */}
      <div className="min-h-0 flex-1 overflow-y-auto px-2 [container-type:inline-size]">
        <div className="grid grid-cols-1 gap-2 pb-2 [@container(min-width:46rem)]:grid-cols-2 [@container(min-width:74rem)]:grid-cols-3">
          {items.map((item) =>
            item.kind === 'header' ? (
              <GroupHeader key={item.key} label={item.label} />
            ) : (
              <RowerCard
                key={item.key}
                rower={item.rower}
                bulkEdit={bulkEdit.enabled}
                selected={bulkEdit.selectedRowers.includes(item.rower.id)}
                onSelect={(selected) => toggleSelected(item.rower.id, selected)}
              />
            ),
          )}
        </div>
      </div>

      <nav aria-label="Pagination" className="flex items-center justify-center gap-2 p-2">
        <span className="italic">
          Page {currentPage} sur {pages}
        </span>
        <Button
          type="button"
          variant="outlined"
          aria-label="Page précédente"
          disabled={currentPage <= 1}
          onClick={() => setCurrentPage((page) => Math.max(1, page - 1))}
        >
          <ChevronLeft aria-hidden className="h-4 w-4" />
        </Button>
        <Button
          type="button"
          variant="outlined"
          aria-label="Page suivante"
          disabled={currentPage >= pages}
          onClick={() => setCurrentPage((page) => Math.min(pages, page + 1))}
        >
          <ChevronRight aria-hidden className="h-4 w-4" />
        </Button>
        <select
          aria-label="Rameurs par page"
          className="input mt-0"
          value={pageSize}
          onChange={(event) => {
            setStoredPageSize(Number(event.target.value));
            setCurrentPage(1);
          }}
        >
          {pageSizes.map((size) => (
            <option key={size} value={size}>
              {size}
            </option>
          ))}
        </select>
      </nav>
    </TabFrame>
  );
}

function AllRowersStatisticsDialog() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button type="button" onClick={() => setOpen(true)}>
        <ChartColumn aria-hidden className="mr-1 h-4 w-4" />
        Statistiques rameurs
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        {open && (
          <DialogContent title="Statistiques rameurs">
            <AllRowersStatistics />
          </DialogContent>
        )}
      </Dialog>
    </>
  );
}

function RowerStatisticsDialog({ rower }: { rower: Rower }) {
  return (
    <IconDialogButton
      label="Statistiques"
      icon={<ChartColumn aria-hidden className="h-4 w-4 text-steel-blue-800" />}
      title={`Statistiques de ${rower.name}`}
      className="max-w-[32rem]"
    >
      {() => <RowerStatistics rowerId={rower.id} />}
    </IconDialogButton>
  );
}

async function archiveRower(rower: Rower) {
  const confirmed = await showConfirm(
    `Voulez-vous archiver le rameur "${rower.name}" ? Il ne sera plus possible de renseigner des sorties avec ce rameur, mais les données enregistrées ne seront pas impactées.`,
  );
  if (!confirmed) return;
  useClubOverviewStore.getState().archiveRower(rower.id);
  toast.success('Le rameur a été supprimé');
}

function RowerCard({
  rower,
  bulkEdit,
  selected,
  onSelect,
}: {
  rower: Rower;
  bulkEdit: boolean;
  selected: boolean;
  onSelect: (selected: boolean) => void;
}) {
  const badge = getRowerCardBadge(rower.type);
  return (
    <article
      aria-label={rower.name}
      className="flex h-12 items-center overflow-hidden rounded-md border border-gray-200"
    >
      <div className="flex min-w-0 flex-1 items-center gap-2 px-3">
        <span className="min-w-0 truncate" title={rower.name}>
          {rower.name}
        </span>
        {badge && (
          // The badge gives way before the name when the card is narrow; its text stays whole in the title.
          <span
            title={badge}
            className="ml-auto min-w-0 shrink-[100] truncate rounded-full border border-steel-blue-100 bg-steel-blue-50 px-2 text-xs"
          >
            {badge}
          </span>
        )}
      </div>
      {bulkEdit ? (
        <label
          className={`flex h-full cursor-pointer items-center gap-2 px-3 text-sm ${selected ? 'bg-steel-blue-100' : 'bg-white'}`}
        >
          <input
            type="checkbox"
            className="input mt-0"
            checked={selected}
            onChange={(event) => onSelect(event.target.checked)}
          />
          Sélectionner
        </label>
      ) : (
        <>
          <VerticalSeparator />
          <RowerStatisticsDialog rower={rower} />
          <VerticalSeparator />
          <RowerEditDialog rower={rower} />
          <VerticalSeparator />
          <IconButton label="Archiver" onClick={() => void archiveRower(rower)}>
            <Trash2 aria-hidden className="h-4 w-4 text-red-900" />
          </IconButton>
        </>
      )}
    </article>
  );
}
