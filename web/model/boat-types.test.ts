import { describe, expect, it } from 'vitest';
import {
  filterBoatsByTypes,
  getBoatRowersQuantity,
  getBoatTypeLabel,
  getTypelessBoats,
  isBoatAvailable,
  normalizeBoat,
  sortBoatsByType,
} from './boat-types';
import { makeBoatId, makeIncidentId, makeSessionId } from './ids';
import { BoatType, type Boat } from './types';

const boat = (name: string, type?: BoatType): Boat => (type ? { id: name, name, type } : { id: name, name });

describe('sortBoatsByType', () => {
  it('orders by type, typeless boats with OTHER, then by name', () => {
    const boats = [
      boat('b', BoatType.OTHER),
      boat('a'),
      boat('z', BoatType.TWO_ROWERS_COXED),
      boat('y', BoatType.ONE_ROWER_COXLESS),
    ];
    const copy = [...boats];
    expect(sortBoatsByType(boats).map((b) => b.name)).toEqual(['y', 'z', 'a', 'b']);
    expect(boats).toEqual(copy);
  });

  it('collates names the French way: accents beside their letter, case after', () => {
    const names = ['B', 'éa', 'a', 'eb', 'Ea', 'ea', '10', '9'];
    expect(sortBoatsByType(names.map((n) => boat(n))).map((b) => b.name)).toEqual([
      '10',
      '9',
      'a',
      'B',
      'ea',
      'Ea',
      'éa',
      'eb',
    ]);
  });

  it('keeps the given order of boats equal in both keys, and leaves an empty list empty', () => {
    const first = { id: '1', name: 'Same' };
    const second = { id: '2', name: 'Same', type: BoatType.OTHER };
    expect(sortBoatsByType([first, second]).map((b) => b.id)).toEqual(['1', '2']);
    expect(sortBoatsByType([second, first]).map((b) => b.id)).toEqual(['2', '1']);
    expect(sortBoatsByType([])).toEqual([]);
  });
});

describe('boat-type table', () => {
  it.each([
    [BoatType.ONE_ROWER_COXLESS, '1x', 1],
    [BoatType.TWO_ROWERS_COXLESS, '2x / 2-', 2],
    [BoatType.TWO_ROWERS_COXED, '2+', 3],
    [BoatType.FOUR_ROWERS_COXLESS, '4x / 4-', 4],
    [BoatType.FOUR_ROWERS_COXED, '4+', 5],
    [BoatType.EIGHT_ROWERS_COXED, '8x / 8+', 9],
    [BoatType.OTHER, 'Autre', undefined],
    [undefined, 'LABEL_NOT_FOUND', undefined],
  ])('%s is labelled %s with %s seats', (type, label, seats) => {
    expect(getBoatTypeLabel(type)).toBe(label);
    expect(getBoatRowersQuantity(type)).toBe(seats);
  });

  it('refuses a text that is no boat type', () => {
    expect(getBoatTypeLabel('constructor')).toBe('LABEL_NOT_FOUND');
    expect(() => getBoatRowersQuantity('SIX')).toThrow('UNKNOWN_ENUM_VALUE');
    expect(() => getBoatRowersQuantity('constructor')).toThrow('UNKNOWN_ENUM_VALUE');
    expect(getBoatRowersQuantity('')).toBeUndefined();
  });
});

describe('boat lists', () => {
  const boats = [boat('o', BoatType.OTHER), boat('t'), boat('s', BoatType.ONE_ROWER_COXLESS)];

  it('filters typed boats only, even for OTHER', () => {
    expect(filterBoatsByTypes(boats, [BoatType.OTHER]).map((b) => b.name)).toEqual(['o']);
    expect(filterBoatsByTypes(boats, [BoatType.ONE_ROWER_COXLESS, BoatType.OTHER]).map((b) => b.name)).toEqual([
      'o',
      's',
    ]);
    expect(getTypelessBoats(boats).map((b) => b.name)).toEqual(['t']);
  });

  it('normalises a boat to exactly four fields', () => {
    expect(normalizeBoat({ id: 'x', name: 'X', archivedAt: '2024-01-01T00:00:00.000Z' })).toEqual({
      id: 'x',
      name: 'X',
      isInMaintenance: false,
      type: BoatType.OTHER,
    });
  });

  it('tells a boat available when no session has it', () => {
    expect(isBoatAvailable(boats[0], [])).toBe(true);
    expect(isBoatAvailable(boats[0], [{ boat: { id: 'o', name: 'o' } }])).toBe(false);
  });
});

describe('identifiers', () => {
  it.each([
    [makeBoatId, 'boat-', 41],
    [makeSessionId, 'session-', 44],
    [makeIncidentId, 'incident-', 45],
  ])('%o has its prefix, length and version digit', (make, prefix, length) => {
    const id = make();
    expect(id).toHaveLength(length);
    expect(id.startsWith(prefix)).toBe(true);
    expect(id.slice(prefix.length)).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(make()).not.toBe(id);
  });
});
