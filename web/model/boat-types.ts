// The boat-type table (labels, seat counts) and the list operations on boats that screens share.
// Seat counts count the cox; OTHER and typeless boats have none and take part in no rower-count check.
import { matchEnum } from './match-enum';
import { BoatType, boatTypes, type Boat, type Session } from './types';

interface BoatTypeLabel {
  type: BoatType;
  label: string;
}

export const boatTypeLabels: readonly BoatTypeLabel[] = [
  { type: BoatType.ONE_ROWER_COXLESS, label: '1x' },
  { type: BoatType.TWO_ROWERS_COXLESS, label: '2x / 2-' },
  { type: BoatType.TWO_ROWERS_COXED, label: '2+' },
  { type: BoatType.FOUR_ROWERS_COXLESS, label: '4x / 4-' },
  { type: BoatType.FOUR_ROWERS_COXED, label: '4+' },
  { type: BoatType.EIGHT_ROWERS_COXED, label: '8x / 8+' },
  { type: BoatType.OTHER, label: 'Autre' },
];

export function isBoatType(value: unknown): value is BoatType {
  return typeof value === 'string' && (boatTypes as readonly string[]).includes(value);
}

export function getBoatTypeLabel(type: BoatType | string | null | undefined): string {
  return boatTypeLabels.find((row) => row.type === type)?.label ?? 'LABEL_NOT_FOUND';
}

/** Seats counting the cox; undefined for OTHER or no type; throws UNKNOWN_ENUM_VALUE for a text that is no type. */
export function getBoatRowersQuantity(type: BoatType | string | null | undefined): number | undefined {
  if (type === undefined || type === null || type === '') return undefined;
  return matchEnum<BoatType, number | undefined>(type as BoatType, {
    ONE_ROWER_COXLESS: () => 1,
    TWO_ROWERS_COXLESS: () => 2,
    TWO_ROWERS_COXED: () => 3,
    FOUR_ROWERS_COXLESS: () => 4,
    FOUR_ROWERS_COXED: () => 5,
    EIGHT_ROWERS_COXED: () => 9,
    OTHER: () => undefined,
  });
}

interface NormalizedBoat {
  id: string;
  name: string;
  isInMaintenance: boolean;
  type: BoatType;
}

export function normalizeBoat(boat: Boat): NormalizedBoat {
  return {
    id: boat.id,
    name: boat.name,
    isInMaintenance: boat.isInMaintenance ?? false,
    type: boat.type ? boat.type : BoatType.OTHER,
  };
}

const nameCollator = new Intl.Collator('fr');

const typeRank = (boat: Pick<Boat, 'type'>): number => {
  const at = boatTypes.indexOf(boat.type ? boat.type : BoatType.OTHER);
  return at < 0 ? boatTypes.indexOf(BoatType.OTHER) : at;
};

/** A new list by type order, then by name; equal boats keep their order. */
export function sortBoatsByType<T extends Pick<Boat, 'type' | 'name'>>(boats: readonly T[]): T[] {
  return [...boats].sort((a, b) => typeRank(a) - typeRank(b) || nameCollator.compare(a.name, b.name));
}

/** Boats having one of the types; a typeless boat never matches, even OTHER. */
export function filterBoatsByTypes<T extends Pick<Boat, 'type'>>(boats: readonly T[], types: readonly BoatType[]): T[] {
  return boats.filter((boat) => boat.type !== undefined && types.includes(boat.type));
}

export function getTypelessBoats<T extends Pick<Boat, 'type'>>(boats: readonly T[]): T[] {
  return boats.filter((boat) => !boat.type);
}

export function isBoatAvailable(boat: Pick<Boat, 'id'>, sessions: readonly Pick<Session, 'boat'>[]): boolean {
  return !sessions.some((session) => session.boat.id === boat.id);
}
