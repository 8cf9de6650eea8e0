// The tab "Vos bateaux": the club's active boats grouped by type, with search, bulk add,
// rename, maintenance, type, minimal level, archiving and the boat statistics.
import { useState, type ReactNode } from 'react';
import { Construction, Pencil, Trash2, Type } from 'lucide-react';
import { BoatType, type Boat } from '@/model/types';
import { boatTypeLabels, getBoatTypeLabel, sortBoatsByType } from '@/model/boat-types';
import { mergeClassNames } from '@/model/class-names';
import { matchesSearch } from '@/model/search';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { showConfirm, showPrompt } from '@/shell/modal-dialogs';
import { AllBoatsStatisticsDialog } from './statistics/all-boats-statistics';
import { BoatInformationDialog } from './statistics/boat-information';
import { AddBoatsDialog } from './add-boats-dialog';
import { BoatLevelDialog } from './boat-level-dialog';
import { acceptedName } from './name-answer';
import { GroupHeader, SearchField, TabFrame, VerticalSeparator } from './tab-frame';

export function ToolbarToggleButton({
  children,
  onClick,
  isActive,
  label,
}: {
  children: ReactNode;
  onClick: () => void;
  isActive?: boolean;
  label?: string;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      aria-pressed={isActive === undefined ? undefined : isActive}
      onClick={onClick}
      className={mergeClassNames(
        'flex h-12 shrink-0 items-center justify-center gap-1 px-3',
        isActive
          ? 'border border-dashed border-steel-blue-600 bg-steel-blue-100 hover:bg-steel-blue-200'
          : 'hover:bg-gray-100',
      )}
    >
      {children}
    </button>
  );
}

/** Boats by type, with a header before each type; a typeless boat stands with OTHER. */
function groupBoatsByType(boats: readonly Boat[]) {
  const items: Array<{ kind: 'header'; key: string; label: string } | { kind: 'boat'; key: string; boat: Boat }> = [];
  boats.forEach((boat, index) => {
    const type = boat.type || BoatType.OTHER;
    if (index === 0 || (boats[index - 1].type || BoatType.OTHER) !== type) {
      items.push({ kind: 'header', key: `header-${type}`, label: getBoatTypeLabel(type) });
    }
    items.push({ kind: 'boat', key: boat.id, boat });
  });
  return items;
}

async function renameBoat(boat: Boat) {
  const name = acceptedName(await showPrompt('Nouveau nom du bateau', boat.name));
  if (name === null) return;
  useClubOverviewStore.getState().updateBoatName(boat.id, name);
}

async function archiveBoat(boat: Boat) {
  const confirmed = await showConfirm(
    `Voulez-vous archiver le bateau "${boat.name}" ? Il ne sera plus possible de renseigner des sorties avec ce bateau, mais les données enregistrées ne seront pas impactées.`,
  );
  if (confirmed) useClubOverviewStore.getState().archiveBoat(boat.id);
}

function BoatRow({ boat }: { boat: Boat }) {
  return (
    <article
      aria-label={boat.name}
      className="flex h-12 items-center overflow-hidden rounded-md border border-gray-200"
    >
      <span className="min-w-0 flex-1 truncate px-3" title={boat.name}>
        {boat.name}
      </span>
      <VerticalSeparator />
      <BoatInformationDialog boatId={boat.id} boatName={boat.name} />
      <VerticalSeparator />
      <BoatLevelDialog boatId={boat.id} boatName={boat.name} />
      <VerticalSeparator />
      <ToolbarToggleButton label="Renommer" onClick={() => void renameBoat(boat)}>
        <Pencil aria-hidden className="h-4 w-4 text-steel-blue-800" />
        <Type aria-hidden className="h-4 w-4 text-steel-blue-800" />
      </ToolbarToggleButton>
      <VerticalSeparator />
      <ToolbarToggleButton
        label="Maintenance"
        isActive={boat.isInMaintenance ?? false}
        onClick={() => useClubOverviewStore.getState().toggleBoatIsInMaintenance(boat.id)}
      >
        <Construction aria-hidden className="h-4 w-4 text-steel-blue-800" />
        <span className="text-xs">Maintenance</span>
      </ToolbarToggleButton>
      <VerticalSeparator />
      <select
        aria-label="Type de bateau"
        className="h-12 border-0 bg-transparent"
        value={boat.type || BoatType.OTHER}
        onChange={(event) => useClubOverviewStore.getState().updateBoatType(boat.id, event.target.value as BoatType)}
      >
        {boatTypeLabels.map((row) => (
          <option key={row.type} value={row.type}>
            {row.label}
          </option>
        ))}
      </select>
      <VerticalSeparator />
      <ToolbarToggleButton label="Archiver" onClick={() => void archiveBoat(boat)}>
        <Trash2 aria-hidden className="h-4 w-4 text-red-900" />
      </ToolbarToggleButton>
    </article>
  );
}

export function BoatsTab() {
  const boats = useClubOverviewStore((state) => state.clubOverview.boats);
  const [search, setSearch] = useState('');
  const shown = sortBoatsByType(boats.filter((boat) => !boat.archivedAt && matchesSearch(boat.name, search)));
  const items = groupBoatsByType(shown);

  return (
    <TabFrame title="Vos bateaux">
      <div className="flex items-center gap-2 p-2">
        <AddBoatsDialog />
        <AllBoatsStatisticsDialog />
        <SearchField placeholder="Rechercher un bateau" value={search} onChange={setSearch} />
      </div>
      {/* Columns by the room the list has in rem, so that a zoom too takes columns away before a name is cut. */}
      <div className="min-h-0 flex-1 overflow-y-auto px-2 [container-type:inline-size]">
        <div className="grid grid-cols-1 gap-2 pb-2 [@container(min-width:72rem)]:grid-cols-2">
          {items.map((item) =>
            item.kind === 'header' ? (
              <GroupHeader key={item.key} label={item.label} />
            ) : (
              <BoatRow key={item.key} boat={item.boat} />
            ),
          )}
        </div>
      </div>
    </TabFrame>
  );
}
