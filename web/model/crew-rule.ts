// Whether one rower meets a boat's minimal level, and how many qualified rowers a full crew needs.
import { getRowerCategoryOrder, getRowerTypeOrder } from './rower-levels';
import type { BoatLevelConfig, Rower } from './types';

type BoatLevelRequirement = Pick<BoatLevelConfig, 'minimalRowerCategory' | 'minimalRowerType'>;

export function rowerMeetsBoatLevel(
  requirement: Partial<BoatLevelRequirement> | null | undefined,
  rower: Pick<Rower, 'category' | 'type'>,
): boolean {
  return (
    getRowerCategoryOrder(rower.category) >= getRowerCategoryOrder(requirement?.minimalRowerCategory) &&
    getRowerTypeOrder(rower.type) >= getRowerTypeOrder(requirement?.minimalRowerType)
  );
}

/** Qualified rowers a full crew needs to stay below the block threshold; 0 when nothing blocks. */
export function getRequiredQualifiedRowers(
  blockFrom: number | null | undefined,
  seatCount: number | null | undefined,
): number {
  if (blockFrom === null || blockFrom === undefined) return 0;
  if (seatCount === null || seatCount === undefined) return 0;
  return seatCount - (blockFrom - 1);
}
