// The incident reports, newest added first, kept under "incidents".
import { createPersistedStore, isRecord, keepUsable, type FieldRepair } from './persisted-store';
import { readDate } from './dates';
import type { Incident } from './types';

interface IncidentStoreData {
  incidents: Incident[];
}

interface IncidentStoreActions {
  addIncident: (incident: Incident) => void;
  /** A new list, latest datetime first; the store's own list keeps its order. */
  getIncidents: () => Incident[];
  getIncident: (id: string) => Incident | undefined;
  getIncidentsByBoatId: (boatId: string) => Incident[];
  reset: () => void;
}

type IncidentStoreState = IncidentStoreData & IncidentStoreActions;

const instant = (incident: Incident): number => {
  const time = readDate(incident.datetime ?? '').getTime();
  return Number.isNaN(time) ? -Infinity : time;
};

/** A list entry that is not a record with a text id (null, a text) would stop every view of the incidents. */
const repairIncidents: FieldRepair<Incident[]> = (stored, _initial, log) =>
  keepUsable(
    stored as unknown[],
    (entry): entry is Incident => isRecord(entry) && typeof entry.id === 'string',
    log,
    'entries that are not incidents with a text id',
  );

export function createIncidentStore(storage?: () => Storage) {
  return createPersistedStore<IncidentStoreState>(
    (set, get) => ({
      incidents: [],

      addIncident: (incident) => set((state) => ({ incidents: [incident, ...state.incidents] })),
      getIncidents: () =>
        [...get().incidents].sort((a, b) => {
          const ta = instant(a);
          const tb = instant(b);
          return ta === tb ? 0 : tb > ta ? 1 : -1;
        }),
      getIncident: (id) => get().incidents.find((i) => i.id === id),
      getIncidentsByBoatId: (boatId) => get().incidents.filter((i) => i.boatId === boatId),
      reset: () => set({ incidents: [] }),
    }),
    { name: 'incidents', storage, repairs: { incidents: repairIncidents } },
  );
}

export const useIncidentStore = createIncidentStore();
