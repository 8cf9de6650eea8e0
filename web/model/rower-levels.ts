// Level scales of rower categories and types; Senior is 7 (there is no 6), none is 0.
import { RowerCategory, RowerType } from './types';

interface RowerCategoryLevel {
  order: number;
  category: RowerCategory | null;
}

interface RowerTypeLevel {
  order: number;
  type: RowerType | null;
  label: string | null;
}

export const rowerCategoryLevels: readonly RowerCategoryLevel[] = [
  { order: 0, category: null },
  { order: 1, category: RowerCategory.J10 },
  { order: 2, category: RowerCategory.J12 },
  { order: 3, category: RowerCategory.J14 },
  { order: 4, category: RowerCategory.J16 },
  { order: 5, category: RowerCategory.J18 },
  { order: 7, category: RowerCategory.SENIOR },
];

export const rowerTypeLevels: readonly RowerTypeLevel[] = [
  { order: 0, type: null, label: null },
  { order: 1, type: RowerType.RECREATIONAL, label: 'Loisir' },
  { order: 2, type: RowerType.COMPETITOR, label: 'Compétiteur' },
];

type Maybe<T> = T | string | null | undefined;

export function getRowerCategoryOrder(category: Maybe<RowerCategory>): number {
  if (!category) return 0;
  return rowerCategoryLevels.find((row) => row.category === category)?.order ?? 0;
}

export function getRowerTypeOrder(type: Maybe<RowerType>): number {
  if (!type) return 0;
  return rowerTypeLevels.find((row) => row.type === type)?.order ?? 0;
}

/** Sorting with it puts the higher category first. */
export function compareRowerCategories(a: Maybe<RowerCategory>, b: Maybe<RowerCategory>): number {
  return getRowerCategoryOrder(b) - getRowerCategoryOrder(a);
}

export function compareRowerTypes(a: Maybe<RowerType>, b: Maybe<RowerType>): number {
  return getRowerTypeOrder(b) - getRowerTypeOrder(a);
}

/** "Loisir" / "Compétiteur"; an unknown text gives itself; none gives undefined. */
export function getRowerTypeLabel(type: Maybe<RowerType>): string | undefined {
  if (!type) return undefined;
  return rowerTypeLevels.find((row) => row.type === type)?.label ?? type;
}
