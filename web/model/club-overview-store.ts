// The club's configuration (password digest, boats, routes, rowers) and the coach's note, kept under "clubOverview".
// Nothing is ever removed alone: archiving hides a record from the lists and keeps it for history and statistics.
import { makeBoatId, makeDecimalId } from './ids';
import { isBoatType } from './boat-types';
import {
  createPersistedStore,
  isNamedRecord,
  isRecord,
  keepUsable,
  readFlagText,
  type FieldRepair,
} from './persisted-store';
import { toIsoString } from './dates';
import {
  BoatType,
  type Boat,
  type ClubOverview,
  type Route,
  type Rower,
  type RowerCategory,
  type RowerType,
} from './types';

interface ClubOverviewData {
  clubOverview: ClubOverview;
  coachNote: string;
}

/** What an edit of rowers changes; an absent or empty category or type clears it. Archiving is its own action. */
export type RowerChanges = Partial<Pick<Rower, 'name' | 'category' | 'type'>>;

interface ClubOverviewActions {
  setCoachNote: (text: string) => void;
  setClubOverview: (overview: ClubOverview) => void;
  getBoatById: (id: string) => Boat | undefined;
  getRowerById: (id: string) => Rower | undefined;
  getRouteById: (id: string) => Route | undefined;
  getRowersById: (ids: readonly string[]) => Rower[];
  getAllBoats: () => Boat[];
  getAllRoutes: () => Route[];
  getAllRowers: () => Rower[];
  addBoat: (boat: { name: string; type?: BoatType | '' | null }) => void;
  updateBoatName: (id: string, name: string) => void;
  updateBoatType: (id: string, type: BoatType) => void;
  toggleBoatIsInMaintenance: (id: string) => void;
  archiveBoat: (id: string) => void;
  addRoute: (name: string) => void;
  updateRouteName: (id: string, name: string) => void;
  archiveRoute: (id: string) => void;
  addRower: (name: string, category?: RowerCategory | '' | null, type?: RowerType | '' | null) => void;
  updateRower: (id: string, changes: RowerChanges) => void;
  updateRowers: (ids: readonly string[], changes: RowerChanges) => void;
  archiveRower: (id: string) => void;
  reset: () => void;
}

type ClubOverviewState = ClubOverviewData & ClubOverviewActions;

const initialClubOverview = (): ClubOverview => ({ club: { password: '' }, boats: [], routes: [], rowers: [] });

const isActive = (item: { archivedAt?: string }) => !item.archivedAt;

/** A boat of a type this version does not know is read as typeless, so that it shows in "Autre / Non classé". */
function withKnownType(boat: Record<string, unknown>, log: (problem: string) => void): Record<string, unknown> {
  if (!('type' in boat) || isBoatType(boat.type)) return boat;
  log(`boat ${boat.id as string} has the unknown type ${JSON.stringify(boat.type)}; reading it as typeless.`);
  const { type: _unknown, ...typeless } = boat;
  void _unknown;
  return typeless;
}

/** A maintenance flag stored as a text is read as the flag; any other value that is no flag as none (in service). */
function withFlagMaintenance(boat: Record<string, unknown>, log: (problem: string) => void): Record<string, unknown> {
  if (!('isInMaintenance' in boat) || typeof boat.isInMaintenance === 'boolean') return boat;
  const flag = readFlagText(boat.isInMaintenance);
  if (flag !== undefined) return { ...boat, isInMaintenance: flag };
  log(
    `boat ${boat.id as string} has the maintenance flag ${JSON.stringify(boat.isInMaintenance)}; reading it as none.`,
  );
  const { isInMaintenance: _unknown, ...inService } = boat;
  void _unknown;
  return inService;
}

/**
 * Keeps a restored club usable, entry by entry: a broken part falls back to its initial value, entries whose id or
 * name is not a text are dropped, an unknown boat type is read as none and a maintenance flag as a flag.
 */
const repairClubOverview: FieldRepair<ClubOverview> = (stored, initial, log) => {
  const value = stored as Record<string, unknown>;
  const repaired: Record<string, unknown> = { ...value };
  if (!isRecord(value.club) || typeof value.club.password !== 'string') {
    log('"club" is not a record with a text password; using an empty password.');
    repaired.club = { ...(isRecord(value.club) ? value.club : {}), password: initial.club.password };
  }
  for (const list of ['boats', 'routes', 'rowers'] as const) {
    const items = value[list];
    if (!Array.isArray(items)) {
      log(`"${list}" is not a list; using an empty list.`);
      repaired[list] = [...initial[list]];
      continue;
    }
    const kept = keepUsable(items, isNamedRecord, log, `"${list}" entries without a text id and name`);
    repaired[list] = list === 'boats' ? kept.map((boat) => withFlagMaintenance(withKnownType(boat, log), log)) : kept;
  }
  return repaired as unknown as ClubOverview;
};

const overlay = (rower: Rower, changes: RowerChanges): Rower => {
  const next: Record<string, unknown> = { ...rower };
  for (const [key, value] of Object.entries(changes)) {
    if (value === undefined || value === null || (value === '' && key !== 'name')) delete next[key];
    else next[key] = value;
  }
  return next as unknown as Rower;
};

export function createClubOverviewStore(storage?: () => Storage) {
  return createPersistedStore<ClubOverviewState>(
    (set, get) => {
      const updateOverview = (change: (overview: ClubOverview) => ClubOverview) =>
        set((state) => ({ clubOverview: change(state.clubOverview) }));
      const mapBoats = (id: string, change: (boat: Boat) => Boat) =>
        updateOverview((o) => ({ ...o, boats: o.boats.map((b) => (b.id === id ? change(b) : b)) }));
      const mapRoutes = (id: string, change: (route: Route) => Route) =>
        updateOverview((o) => ({ ...o, routes: o.routes.map((r) => (r.id === id ? change(r) : r)) }));
      const mapRowers = (matches: (id: string) => boolean, change: (rower: Rower) => Rower) =>
        updateOverview((o) => ({ ...o, rowers: o.rowers.map((r) => (matches(r.id) ? change(r) : r)) }));
      const now = () => toIsoString(new Date());

      return {
        clubOverview: initialClubOverview(),
        coachNote: '',

        setCoachNote: (text) => set({ coachNote: text }),
        setClubOverview: (overview) => set({ clubOverview: overview }),

        getBoatById: (id) => get().clubOverview.boats.find((b) => b.id === id),
        getRowerById: (id) => get().clubOverview.rowers.find((r) => r.id === id),
        getRouteById: (id) => get().clubOverview.routes.find((r) => r.id === id),
        getRowersById: (ids) => {
          const wanted = new Set(ids);
          return get().clubOverview.rowers.filter((r) => wanted.has(r.id));
        },
        getAllBoats: () => get().clubOverview.boats.filter(isActive),
        getAllRoutes: () => get().clubOverview.routes.filter(isActive),
        getAllRowers: () => get().clubOverview.rowers.filter(isActive),

        addBoat: ({ name, type }) =>
          updateOverview((o) => ({
            ...o,
            boats: [...o.boats, { id: makeBoatId(), name, isInMaintenance: false, type: type ? type : BoatType.OTHER }],
          })),
        updateBoatName: (id, name) => mapBoats(id, (b) => ({ ...b, name })),
        updateBoatType: (id, type) => mapBoats(id, (b) => ({ ...b, type })),
        toggleBoatIsInMaintenance: (id) =>
          mapBoats(id, (b) => ({ ...b, isInMaintenance: !(b.isInMaintenance ?? false) })),
        archiveBoat: (id) => {
          const at = now();
          mapBoats(id, (b) => ({ ...b, archivedAt: at }));
        },

        addRoute: (name) => updateOverview((o) => ({ ...o, routes: [...o.routes, { id: makeDecimalId(), name }] })),
        updateRouteName: (id, name) => mapRoutes(id, (r) => ({ ...r, name })),
        archiveRoute: (id) => {
          const at = now();
          mapRoutes(id, (r) => ({ ...r, archivedAt: at }));
        },

        addRower: (name, category, type) =>
          updateOverview((o) => {
            const rower: Rower = { id: makeDecimalId(), name };
            if (category) rower.category = category;
            if (type) rower.type = type;
            return { ...o, rowers: [...o.rowers, rower] };
          }),
        updateRower: (id, changes) =>
          mapRowers(
            (rowerId) => rowerId === id,
            (r) => overlay(r, changes),
          ),
        updateRowers: (ids, changes) => {
          const wanted = new Set(ids);
          mapRowers(
            (rowerId) => wanted.has(rowerId),
            (r) => overlay(r, changes),
          );
        },
        archiveRower: (id) => {
          const at = now();
          mapRowers(
            (rowerId) => rowerId === id,
            (r) => ({ ...r, archivedAt: at }),
          );
        },

        reset: () => set({ clubOverview: initialClubOverview(), coachNote: '' }),
      };
    },
    { name: 'clubOverview', repairs: { clubOverview: repairClubOverview }, storage },
  );
}

export const useClubOverviewStore = createClubOverviewStore();
