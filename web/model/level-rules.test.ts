import { describe, expect, it } from 'vitest';
import { compareRowerCategories, getRowerCategoryOrder, getRowerTypeLabel, getRowerTypeOrder } from './rower-levels';
import { getRequiredQualifiedRowers, rowerMeetsBoatLevel } from './crew-rule';
import {
  createBoatLevelConfigStore,
  defaultBoatTypeLevelConfigs,
  resolveBoatTypeLevelConfig,
} from './boat-level-config-store';
import { BoatType, RowerCategory, RowerType, type Rower } from './types';
import { vi } from 'vitest';

describe('level scales', () => {
  it.each([
    ['Senior', 7],
    ['J18', 5],
    ['J10', 1],
    [undefined, 0],
    ['J11', 0],
  ])('category %s has order %i', (category, order) => expect(getRowerCategoryOrder(category)).toBe(order));

  it.each([
    ['recreational', 1, 'Loisir'],
    ['competitor', 2, 'Compétiteur'],
    ['pro', 0, 'pro'],
    [undefined, 0, undefined],
    ['', 0, undefined],
  ])('type %s has order %i and label %s', (type, order, label) => {
    expect(getRowerTypeOrder(type)).toBe(order);
    expect(getRowerTypeLabel(type)).toBe(label);
  });

  it('sorts categories highest first, none last', () => {
    expect(['J10', 'Senior', undefined, 'J14'].sort(compareRowerCategories)).toEqual([
      'Senior',
      'J14',
      'J10',
      undefined,
    ]);
  });
});

describe('rowerMeetsBoatLevel', () => {
  const rower = (category?: RowerCategory, type?: RowerType): Rower => ({ id: 'r', name: 'r', category, type });
  it.each([
    [
      'J18 vs Senior',
      { minimalRowerCategory: RowerCategory.SENIOR, minimalRowerType: null },
      rower(RowerCategory.J18),
      false,
    ],
    [
      'Senior vs J18',
      { minimalRowerCategory: RowerCategory.J18, minimalRowerType: null },
      rower(RowerCategory.SENIOR),
      true,
    ],
    ['none vs nothing', { minimalRowerCategory: null, minimalRowerType: null }, rower(), true],
    ['J18 vs nothing', { minimalRowerCategory: null, minimalRowerType: null }, rower(RowerCategory.J18), true],
    [
      'Senior recreational vs competitor',
      { minimalRowerCategory: null, minimalRowerType: RowerType.COMPETITOR },
      rower(RowerCategory.SENIOR, RowerType.RECREATIONAL),
      false,
    ],
    [
      'competitor without category vs competitor',
      { minimalRowerCategory: null, minimalRowerType: RowerType.COMPETITOR },
      rower(undefined, RowerType.COMPETITOR),
      true,
    ],
    ['no category vs J10', { minimalRowerCategory: RowerCategory.J10, minimalRowerType: null }, rower(), false],
  ])('%s', (_name, requirement, who, meets) => expect(rowerMeetsBoatLevel(requirement, who)).toBe(meets));
});

describe('getRequiredQualifiedRowers', () => {
  it.each([
    [null, 4, 0],
    [1, 4, 4],
    [2, 4, 3],
    [3, 9, 7],
    [2, undefined, 0],
  ])('blockFrom %s with %s seats needs %i', (blockFrom, seats, needed) =>
    expect(getRequiredQualifiedRowers(blockFrom, seats)).toBe(needed),
  );
});

describe('resolveBoatTypeLevelConfig', () => {
  const custom = { ...defaultBoatTypeLevelConfigs, TWO_ROWERS_COXED: { alertFrom: 2, blockFrom: 3 } };
  it.each([
    [undefined, defaultBoatTypeLevelConfigs, { alertFrom: 1, blockFrom: null }],
    [undefined, custom, { alertFrom: 1, blockFrom: null }],
    [BoatType.OTHER, custom, { alertFrom: null, blockFrom: null }],
    [BoatType.TWO_ROWERS_COXED, defaultBoatTypeLevelConfigs, { alertFrom: 1, blockFrom: null }],
    [BoatType.TWO_ROWERS_COXED, custom, { alertFrom: 2, blockFrom: 3 }],
    [BoatType.FOUR_ROWERS_COXED, {}, { alertFrom: 1, blockFrom: null }],
  ])('%s', (type, map, expected) => expect(resolveBoatTypeLevelConfig(type, map)).toEqual(expected));
});

describe('level settings store', () => {
  const stored = () => JSON.parse(localStorage.getItem('boatLevelConfigStore')!).state;

  it('moves the last upserted boat to the end with its new requirement', () => {
    const store = createBoatLevelConfigStore();
    const { upsertBoatLevelConfig } = store.getState();
    upsertBoatLevelConfig('A', { minimalRowerCategory: RowerCategory.J14, minimalRowerType: null });
    upsertBoatLevelConfig('B', { minimalRowerCategory: null, minimalRowerType: RowerType.COMPETITOR });
    upsertBoatLevelConfig('A', { minimalRowerCategory: RowerCategory.SENIOR, minimalRowerType: null });
    expect(stored().boatLevelConfigs).toEqual([
      { boatId: 'B', minimalRowerCategory: null, minimalRowerType: 'competitor' },
      { boatId: 'A', minimalRowerCategory: 'Senior', minimalRowerType: null },
    ]);
  });

  it('stores an empty category as null', () => {
    const store = createBoatLevelConfigStore();
    store.getState().upsertBoatLevelConfig('A', { minimalRowerCategory: '', minimalRowerType: RowerType.COMPETITOR });
    expect(store.getState().getBoatLevelConfig('A')).toEqual({
      boatId: 'A',
      minimalRowerCategory: null,
      minimalRowerType: 'competitor',
    });
    store.getState().deleteBoatLevelConfig('A');
    expect(store.getState().getBoatLevelConfig('A')).toBeUndefined();
  });

  it('updates one type in place, resets thresholds apart from requirements, and reset restores all', () => {
    const store = createBoatLevelConfigStore();
    store.getState().upsertBoatLevelConfig('A', { minimalRowerCategory: RowerCategory.J14, minimalRowerType: null });
    store.getState().updateBoatTypeLevelConfigs(BoatType.FOUR_ROWERS_COXED, { alertFrom: 2, blockFrom: 4 });
    const map = stored().boatTypeLevelConfigs;
    expect(Object.keys(map)).toEqual(Object.keys(defaultBoatTypeLevelConfigs));
    expect(map).toEqual({ ...defaultBoatTypeLevelConfigs, FOUR_ROWERS_COXED: { alertFrom: 2, blockFrom: 4 } });
    store.getState().resetBoatTypeLevelConfigs();
    expect(stored()).toEqual({
      boatTypeLevelConfigs: defaultBoatTypeLevelConfigs,
      boatLevelConfigs: [stored().boatLevelConfigs[0]],
    });
    store.getState().reset();
    expect(stored()).toEqual({ boatTypeLevelConfigs: defaultBoatTypeLevelConfigs, boatLevelConfigs: [] });
  });

  it("restores a threshold map lacking a type, or holding a broken entry, with that type's default entry", () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem(
      'boatLevelConfigStore',
      JSON.stringify({
        state: {
          boatTypeLevelConfigs: { EIGHT_ROWERS_COXED: { alertFrom: 3, blockFrom: 5 }, ONE_ROWER_COXLESS: null },
          boatLevelConfigs: null,
        },
        version: 0,
      }),
    );
    const store = createBoatLevelConfigStore();
    const map = store.getState().getBoatTypeLevelConfigs();
    expect(map.EIGHT_ROWERS_COXED).toEqual({ alertFrom: 3, blockFrom: 5 });
    expect(map.ONE_ROWER_COXLESS).toEqual({ alertFrom: 1, blockFrom: null });
    expect(map.FOUR_ROWERS_COXED).toEqual({ alertFrom: 1, blockFrom: null });
    expect(Object.keys(map)).toHaveLength(6);
    expect(store.getState().boatLevelConfigs).toEqual([]);
    expect(stored().boatTypeLevelConfigs).toEqual(map);
    vi.restoreAllMocks();
  });
});
