// The main page: the coach's note, the boats available and the boats on the water, by type section.
// Keeps no club data: it follows the club, session and level stores and opens the two session dialogs.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Warehouse, Waves } from 'lucide-react';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { isOngoing, useSessionStore } from '@/model/session-store';
import { useBoatLevelConfigStore } from '@/model/boat-level-config-store';
import { filterBoatsByTypes, getTypelessBoats } from '@/model/boat-types';
import { rowerCategoryLevels } from '@/model/rower-levels';
import { formatDateTimeFr, formatTimeFr, isToday, isTomorrow } from '@/model/dates';
import { BoatType, type Boat, type IsoTimeText, type RowerCategory, type RowerType, type Session } from '@/model/types';
import { showAlert } from '@/shell/modal-dialogs';
import { lazyPart, preloadOnFirstUse } from '@/shell/lazy-part';

// The dialogs' code (the forms, their rules, the searchable lists) loads at the page's first use: a Boathouse left
// untouched holds none of it.
const StartSessionDialog = lazyPart(() => import('./start-session-dialog').then((m) => m.StartSessionDialog), {
  isUsed: (props) => props.isOpen,
});
const EndSessionDialog = lazyPart(() => import('./end-session-dialog').then((m) => m.EndSessionDialog), {
  isUsed: (props) => props.isOpen,
});

export function getMinimalRowerTypeBadge(type: RowerType | null | undefined): string | undefined {
  if (type === 'competitor') return 'Bateau de compétition';
  if (type === 'recreational') return 'Bateau loisir';
  return undefined;
}

const highestCategory = rowerCategoryLevels[rowerCategoryLevels.length - 1].category;

export function getMinimalRowerCategoryBadge(category: RowerCategory | null | undefined): string | undefined {
  if (!category) return undefined;
  return category === highestCategory ? category : `À partir de ${category}`;
}

export function formatReturnTime(estimatedEnd: IsoTimeText): string {
  if (isToday(estimatedEnd)) return `à ${formatTimeFr(estimatedEnd)}`;
  if (isTomorrow(estimatedEnd)) return `demain à ${formatTimeFr(estimatedEnd)}`;
  return `le ${formatDateTimeFr(estimatedEnd)}`;
}

const matchesName = (boat: Boat, search: string) => boat.name.toLowerCase().includes(search.toLowerCase());

const countLabel = (matching: number, total: number, search: string) =>
  search === '' ? String(total) : `${matching} / ${total}`;

export function useBoatGroups(boats: Boat[], search: string) {
  return useMemo(() => {
    const group = (all: Boat[]) => {
      const filtered = all.filter((boat) => matchesName(boat, search));
      return { filtered, label: countLabel(filtered.length, all.length, search), total: all.length };
    };
    const one = group(filterBoatsByTypes(boats, [BoatType.ONE_ROWER_COXLESS]));
    const two = group(filterBoatsByTypes(boats, [BoatType.TWO_ROWERS_COXLESS, BoatType.TWO_ROWERS_COXED]));
    const four = group(filterBoatsByTypes(boats, [BoatType.FOUR_ROWERS_COXLESS, BoatType.FOUR_ROWERS_COXED]));
    const eight = group(filterBoatsByTypes(boats, [BoatType.EIGHT_ROWERS_COXED]));
    const other = group(filterBoatsByTypes(boats, [BoatType.OTHER]));
    const typeless = group(getTypelessBoats(boats));
    return {
      filteredOneRowerBoats: one.filtered,
      filteredTwoRowerBoats: two.filtered,
      filteredFourRowerBoats: four.filtered,
      filteredEightRowerBoats: eight.filtered,
      filteredOtherBoats: other.filtered,
      filteredTypelessBoats: typeless.filtered,
      oneRowerBoatsLabel: one.label,
      twoRowerBoatsLabel: two.label,
      fourRowerBoatsLabel: four.label,
      eightRowerBoatsLabel: eight.label,
      otherBoatsLabel: other.label,
      typelessBoatsLabel: typeless.label,
      // The last section joins the two: its label counts both together.
      otherAndTypelessLabel: countLabel(
        other.filtered.length + typeless.filtered.length,
        other.total + typeless.total,
        search,
      ),
    };
  }, [boats, search]);
}

export function BoatSectionHeader({ label, subLabel }: { label: string; subLabel: string }) {
  return (
    <div
      role="heading"
      aria-level={3}
      className="sticky top-0 z-10 flex flex-row items-center justify-between bg-gray-200 px-3 py-1 font-mono"
    >
      <span>{label}</span>
      <span className="text-xs text-gray-575">{subLabel}</span>
    </div>
  );
}

export function EmptyBoatSection({ isEmpty, search }: { isEmpty: boolean; search: string }) {
  if (!isEmpty) return null;
  return (
    <p className="px-3 py-2 text-sm text-gray-450">
      {search === '' ? 'Aucun bateau à afficher' : `Aucun bateau à afficher pour la recherche "${search}"`}
    </p>
  );
}

export function InSessionBoatRow({
  boat,
  sessionRelated,
  onClick,
}: {
  boat: Boat;
  sessionRelated: Session;
  onClick: (boat: Boat) => void;
}) {
  const route = sessionRelated.route;
  const end = sessionRelated.estimatedEndDateTime;
  return (
    <li>
      <button
        type="button"
        className="flex w-full cursor-pointer flex-col px-3 py-2 text-left hover:bg-gray-100"
        onClick={() => onClick(boat)}
      >
        <span className="flex w-full flex-row items-baseline justify-between gap-2">
          {/* No narrower than its longest word (or the row): the text beside it wraps first. */}
          <span className="max-w-full break-words font-mono">{boat.name}</span>
          <span className="min-w-0 break-words text-right text-xs text-gray-500">
            {route && `Direction "${route.name}"`}
            {route && end && ' - '}
            {end && `Retour prévu ${formatReturnTime(end)}`}
          </span>
        </span>
        <span className="break-words text-xs text-gray-500">
          {sessionRelated.rowers.map((rower) => rower.name).join(', ')}
        </span>
      </button>
    </li>
  );
}

export function MaintenanceBoatRow({ boat }: { boat: Boat }) {
  return (
    // eslint-disable-next-line jsx-a11y/role-supports-aria-props -- a boat in maintenance is shown out of use; its title says why
    <li
      aria-disabled="true"
      title="En maintenance"
      className="cursor-not-allowed break-words bg-error-100 px-3 py-2 text-error-800 opacity-50"
    >
      {boat.name}
    </li>
  );
}

const Badge = ({ children }: { children: ReactNode }) => (
  <span className="rounded-full bg-steel-blue-100 px-2 py-0.5 text-xs text-steel-blue-800">{children}</span>
);

export function AvailableBoatRow({ boat, onBoatRowClick }: { boat: Boat; onBoatRowClick: (boat: Boat) => void }) {
  const level = useBoatLevelConfigStore((s) => s.boatLevelConfigs.find((c) => c.boatId === boat.id));
  const typeBadge = getMinimalRowerTypeBadge(level?.minimalRowerType);
  const categoryBadge = getMinimalRowerCategoryBadge(level?.minimalRowerCategory);
  return (
    <li>
      <button
        type="button"
        className="flex w-full cursor-pointer select-none flex-row items-center justify-between gap-2 px-3 py-2 text-left hover:bg-gray-100"
        onClick={() => onBoatRowClick(boat)}
      >
        <span className="min-w-0 break-words">{boat.name}</span>
        <span className="flex shrink-0 flex-row gap-1">
          {typeBadge && <Badge>{typeBadge}</Badge>}
          {categoryBadge && <Badge>{categoryBadge}</Badge>}
        </span>
      </button>
    </li>
  );
}

export function BoatRow({ boat, onBoatRowClick }: { boat: Boat; onBoatRowClick: (boat: Boat) => void }) {
  const sessionRelated = useSessionStore((s) =>
    s.session.find((session) => session.boat.id === boat.id && isOngoing(session)),
  );
  if (sessionRelated) return <InSessionBoatRow boat={boat} sessionRelated={sessionRelated} onClick={onBoatRowClick} />;
  if (boat.isInMaintenance) return <MaintenanceBoatRow boat={boat} />;
  return <AvailableBoatRow boat={boat} onBoatRowClick={onBoatRowClick} />;
}

function Section({
  label,
  subLabel,
  boats,
  search,
  onBoatRowClick,
}: {
  label: string;
  subLabel: string;
  boats: Boat[];
  search: string;
  onBoatRowClick: (boat: Boat) => void;
}) {
  // A group, not a landmark: both panels have the same five sections.
  return (
    <div role="group" aria-label={label}>
      <BoatSectionHeader label={label} subLabel={subLabel} />
      <ul>
        {boats.map((boat) => (
          <BoatRow key={boat.id} boat={boat} onBoatRowClick={onBoatRowClick} />
        ))}
      </ul>
      <EmptyBoatSection isEmpty={boats.length === 0} search={search} />
    </div>
  );
}

export function BoatList({
  search,
  boats,
  onBoatRowClick,
}: {
  search: string;
  boats: Boat[];
  onBoatRowClick: (boat: Boat) => void;
}) {
  const groups = useBoatGroups(boats, search);
  const sections = [
    { label: '1x', subLabel: groups.oneRowerBoatsLabel, boats: groups.filteredOneRowerBoats },
    { label: '2x / 2-', subLabel: groups.twoRowerBoatsLabel, boats: groups.filteredTwoRowerBoats },
    { label: '4x / 4- / 4+', subLabel: groups.fourRowerBoatsLabel, boats: groups.filteredFourRowerBoats },
    { label: '8x / 8+', subLabel: groups.eightRowerBoatsLabel, boats: groups.filteredEightRowerBoats },
    {
      label: 'Autre / Non classé',
      subLabel: groups.otherAndTypelessLabel,
      boats: [...groups.filteredOtherBoats, ...groups.filteredTypelessBoats],
    },
  ];
  return (
    <div className="min-h-0 flex-1 overflow-y-auto">
      {sections.map((section) => (
        <Section key={section.label} {...section} search={search} onBoatRowClick={onBoatRowClick} />
      ))}
    </div>
  );
}

export function BoatPanelFrame({
  search,
  setSearch,
  children,
  label,
  icon,
}: {
  search: string;
  setSearch: (text: string) => void;
  children: ReactNode;
  label: string;
  icon: ReactNode;
}) {
  const searchId = `search-${label.replace(/\W+/g, '-')}`;
  return (
    <section
      aria-label={label}
      className="flex min-h-0 min-w-0 flex-1 flex-col overflow-hidden rounded border bg-white"
    >
      {/* One line in both panels, whatever the width: the search field gives way first, down to 6rem
          (the 7rem are that and the gap), then the title. */}
      <header className="flex flex-row items-center justify-between gap-4 bg-steel-blue-800 px-4 py-2 text-white">
        <h2 className="flex max-w-[calc(100%-7rem)] shrink-0 flex-row items-center gap-2 font-medium" title={label}>
          {icon}
          <span className="truncate">{label}</span>
        </h2>
        <label htmlFor={searchId} className="sr-only">
          Rechercher :
        </label>
        <input
          id={searchId}
          type="text"
          className="input w-64 min-w-[6rem] py-1 text-gray-900"
          placeholder="Rechercher un bateau..."
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </header>
      {children}
    </section>
  );
}

export function BoatPanel({
  boats,
  label,
  onBoatRowClick,
  icon,
}: {
  boats: Boat[];
  label: string;
  onBoatRowClick: (boat: Boat) => void;
  icon: ReactNode;
}) {
  const [search, setSearch] = useState('');
  return (
    <BoatPanelFrame search={search} setSearch={setSearch} label={label} icon={icon}>
      <BoatList search={search} boats={boats} onBoatRowClick={onBoatRowClick} />
    </BoatPanelFrame>
  );
}

/**
 * The boats on the water come from the sessions in progress, so a boat archived while out still
 * shows and can be brought back; a boat the club no longer knows shows under its session's name.
 */
function splitBoats(clubBoats: Boat[], ongoing: Session[]) {
  const outIds = new Set(ongoing.map((session) => session.boat.id));
  const availableBoats = clubBoats.filter((boat) => !boat.archivedAt && !outIds.has(boat.id));
  const known = clubBoats.filter((boat) => outIds.has(boat.id));
  const knownIds = new Set(known.map((boat) => boat.id));
  const unknown: Boat[] = [];
  for (const session of ongoing) {
    if (knownIds.has(session.boat.id)) continue;
    knownIds.add(session.boat.id);
    unknown.push({ id: session.boat.id, name: session.boat.name });
  }
  return { availableBoats, boatsInUse: [...known, ...unknown] };
}

export function BoathousePage() {
  const coachNote = useClubOverviewStore((s) => s.coachNote);
  const clubBoats = useClubOverviewStore((s) => s.clubOverview.boats);
  const sessions = useSessionStore((s) => s.session);
  const ongoing = useMemo(() => sessions.filter(isOngoing), [sessions]);
  const { availableBoats, boatsInUse } = useMemo(() => splitBoats(clubBoats, ongoing), [clubBoats, ongoing]);

  const [boatToStart, setBoatToStart] = useState<Boat | null>(null);
  const [isEndDialogOpen, setIsEndDialogOpen] = useState(false);
  const [sessionToEnd, setSessionToEnd] = useState<Session | null>(null);
  const panels = useRef<HTMLDivElement>(null);
  useEffect(() => preloadOnFirstUse([StartSessionDialog, EndSessionDialog], panels.current), []);

  const openEnd = (boat: Boat) => {
    const session = useSessionStore.getState().findOngoingSessionByBoatId(boat.id);
    if (!session) return;
    setSessionToEnd(session);
    setIsEndDialogOpen(true);
  };

  return (
    <div className="flex h-full min-h-0 flex-col gap-2 p-2">
      {coachNote !== '' && (
        <button
          type="button"
          className="w-full truncate rounded bg-yellow-100 px-4 py-2 text-left text-yellow-900"
          title={coachNote}
          onClick={() => void showAlert(coachNote)}
        >
          <span className="font-semibold">Note du coach</span> : {coachNote}
        </button>
      )}
      <div ref={panels} className="flex min-h-0 flex-1 flex-row gap-2">
        <BoatPanel
          boats={availableBoats}
          label="Bateaux disponibles"
          onBoatRowClick={(boat) => setBoatToStart(boat)}
          icon={<Warehouse aria-hidden="true" className="h-5 w-5" />}
        />
        <BoatPanel
          boats={boatsInUse}
          label="Bateaux en cours d'utilisation"
          onBoatRowClick={openEnd}
          icon={<Waves aria-hidden="true" className="h-5 w-5" />}
        />
      </div>
      <StartSessionDialog
        isOpen={boatToStart !== null}
        setIsOpen={(open) => {
          if (!open) setBoatToStart(null);
        }}
        defaultBoat={boatToStart}
      />
      <EndSessionDialog isOpen={isEndDialogOpen} setIsOpen={setIsEndDialogOpen} session={sessionToEnd} />
    </div>
  );
}
