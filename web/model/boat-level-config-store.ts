// Level settings, kept under "boatLevelConfigStore": thresholds per boat type and the minimal level of each boat.
// The per-boat list is ordered by last change: an upsert moves the boat's entry to the end.
import { getBoatRowersQuantity } from './boat-types';
import { createPersistedStore, isRecord, type FieldRepair } from './persisted-store';
import {
  BoatType,
  type BoatLevelConfig,
  type BoatTypeLevelConfig,
  type BoatTypeLevelConfigs,
  type RowerCategory,
  type RowerType,
} from './types';

const typedBoatTypes = [
  BoatType.ONE_ROWER_COXLESS,
  BoatType.TWO_ROWERS_COXLESS,
  BoatType.TWO_ROWERS_COXED,
  BoatType.FOUR_ROWERS_COXLESS,
  BoatType.FOUR_ROWERS_COXED,
  BoatType.EIGHT_ROWERS_COXED,
] as const;

/** alertFrom 1 and blockFrom null for every type with a seat count; OTHER has no entry. */
export const defaultBoatTypeLevelConfigs: Readonly<BoatTypeLevelConfigs> = Object.freeze(
  Object.fromEntries(typedBoatTypes.map((type) => [type, Object.freeze({ alertFrom: 1, blockFrom: null })])),
);

const freshDefaults = (): BoatTypeLevelConfigs =>
  Object.fromEntries(typedBoatTypes.map((type) => [type, { alertFrom: 1, blockFrom: null }]));

/** Thresholds of a boat: typeless (1, null), OTHER (null, null), otherwise the map's entry. */
export function resolveBoatTypeLevelConfig(
  type: BoatType | string | null | undefined,
  configs: BoatTypeLevelConfigs,
): BoatTypeLevelConfig {
  if (!type) return { alertFrom: 1, blockFrom: null };
  if (type === BoatType.OTHER) return { alertFrom: null, blockFrom: null };
  return (
    configs[type as BoatType] ?? {
      ...(defaultBoatTypeLevelConfigs[type as BoatType] ?? { alertFrom: null, blockFrom: null }),
    }
  );
}

interface BoatLevelRequirementInput {
  minimalRowerCategory?: RowerCategory | '' | null;
  minimalRowerType?: RowerType | '' | null;
}

interface BoatLevelConfigData {
  boatTypeLevelConfigs: BoatTypeLevelConfigs;
  boatLevelConfigs: BoatLevelConfig[];
}

interface BoatLevelConfigActions {
  getBoatTypeLevelConfigs: () => BoatTypeLevelConfigs;
  updateBoatTypeLevelConfigs: (type: BoatType, config: BoatTypeLevelConfig) => void;
  resetBoatTypeLevelConfigs: () => void;
  getBoatLevelConfig: (boatId: string) => BoatLevelConfig | undefined;
  upsertBoatLevelConfig: (boatId: string, requirement: BoatLevelRequirementInput) => void;
  deleteBoatLevelConfig: (boatId: string) => void;
  reset: () => void;
}

type BoatLevelConfigState = BoatLevelConfigData & BoatLevelConfigActions;

/** What the settings can write for a type of `seats` seats: none, or a whole number from 1 to the seat count. */
const isThreshold = (value: unknown, seats: number) =>
  value === null || (Number.isInteger(value) && (value as number) >= 1 && (value as number) <= seats);

/**
 * A restored map keeps its order; a type it lacks, or holds in the wrong shape, gets its default entry, and a
 * threshold the settings cannot write (0 or below, a fraction, more than the seats) its default threshold.
 */
const repairTypeConfigs: FieldRepair<BoatTypeLevelConfigs> = (stored, _initial, log) => {
  const map = stored as Record<string, unknown>;
  const repaired: Record<string, unknown> = {};
  for (const [type, config] of Object.entries(map)) {
    const fallback = defaultBoatTypeLevelConfigs[type as BoatType];
    // Only the types with a default have seats; a text that is no type would make the seat count throw.
    const seats = fallback ? getBoatRowersQuantity(type) : undefined;
    if (!fallback || seats === undefined) repaired[type] = config;
    else if (!isRecord(config)) {
      log(`thresholds of ${type} have the wrong shape; using the default ones.`);
      repaired[type] = { ...fallback };
    } else {
      const entry = { ...config } as Record<string, unknown>;
      for (const threshold of ['alertFrom', 'blockFrom'] as const) {
        if (isThreshold(config[threshold], seats)) continue;
        log(`${threshold} of ${type} is ${JSON.stringify(config[threshold])}; using the default.`);
        entry[threshold] = fallback[threshold];
      }
      repaired[type] = entry;
    }
  }
  for (const type of typedBoatTypes) {
    if (!(type in repaired)) {
      log(`no thresholds for ${type}; using the default ones.`);
      repaired[type] = { ...defaultBoatTypeLevelConfigs[type] };
    }
  }
  return repaired;
};

const repairBoatConfigs: FieldRepair<BoatLevelConfig[]> = (stored, _initial, log) => {
  const list = stored as unknown[];
  const usable = list.filter((entry) => isRecord(entry) && typeof entry.boatId === 'string');
  if (usable.length !== list.length) log('dropping entries without a boat id.');
  return usable as BoatLevelConfig[];
};

const noneIfEmpty = <T>(value: T | '' | null | undefined): T | null => (value ? value : null);

export function createBoatLevelConfigStore(storage?: () => Storage) {
  return createPersistedStore<BoatLevelConfigState>(
    (set, get) => ({
      boatTypeLevelConfigs: freshDefaults(),
      boatLevelConfigs: [],

      getBoatTypeLevelConfigs: () => get().boatTypeLevelConfigs,
      updateBoatTypeLevelConfigs: (type, config) =>
        set((state) => ({ boatTypeLevelConfigs: { ...state.boatTypeLevelConfigs, [type]: config } })),
      resetBoatTypeLevelConfigs: () => set({ boatTypeLevelConfigs: freshDefaults() }),
      getBoatLevelConfig: (boatId) => get().boatLevelConfigs.find((c) => c.boatId === boatId),
      upsertBoatLevelConfig: (boatId, requirement) =>
        set((state) => {
          const existing = state.boatLevelConfigs.find((c) => c.boatId === boatId);
          const others = state.boatLevelConfigs.filter((c) => c.boatId !== boatId);
          if (!existing) {
            const entry: BoatLevelConfig = {
              boatId,
              minimalRowerCategory: noneIfEmpty(requirement.minimalRowerCategory),
              minimalRowerType: noneIfEmpty(requirement.minimalRowerType),
            };
            return { boatLevelConfigs: [...others, entry] };
          }
          const entry: BoatLevelConfig = { ...existing };
          if ('minimalRowerCategory' in requirement)
            entry.minimalRowerCategory = noneIfEmpty(requirement.minimalRowerCategory);
          if ('minimalRowerType' in requirement) entry.minimalRowerType = noneIfEmpty(requirement.minimalRowerType);
          return { boatLevelConfigs: [...others, entry] };
        }),
      deleteBoatLevelConfig: (boatId) =>
        set((state) => ({ boatLevelConfigs: state.boatLevelConfigs.filter((c) => c.boatId !== boatId) })),
      reset: () => set({ boatTypeLevelConfigs: freshDefaults(), boatLevelConfigs: [] }),
    }),
    {
      name: 'boatLevelConfigStore',
      repairs: { boatTypeLevelConfigs: repairTypeConfigs, boatLevelConfigs: repairBoatConfigs },
      storage,
    },
  );
}

export const boatLevelConfigStore = createBoatLevelConfigStore();

/** The hook over the level store: the whole state with its actions, or a selected part. */
export const useBoatLevelConfigStore = boatLevelConfigStore;
