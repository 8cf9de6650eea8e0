// The rowers tab's list: search, sort by category then type then name, and group headers per page.
// Pure functions over the club overview's rowers; the tab renders what they give.
import type { Rower, RowerType } from '@/model/types';
import { compareRowerCategories, compareRowerTypes } from '@/model/rower-levels';
import { matchEnum } from '@/model/match-enum';
import { matchesSearch } from '@/model/search';

/** Same category: same type by name, else by type (competitor first); else by category (Senior first). */
function compareRowers(a: Rower, b: Rower): number {
  if (a.category === b.category) {
    if (a.type === b.type) return a.name.localeCompare(b.name);
    return compareRowerTypes(a.type, b.type);
  }
  return compareRowerCategories(a.category, b.category);
}

/** The rowers whose name matches the search, sorted; the given list is left as it is. */
export function selectShownRowers(rowers: readonly Rower[], search: string): Rower[] {
  return rowers.filter((rower) => matchesSearch(rower.name, search)).sort(compareRowers);
}

type RowerListItem = { kind: 'header'; key: string; label: string } | { kind: 'rower'; key: string; rower: Rower };

const noCategoryLabel = 'Sans catégorie';

/** A header before the page's first card and before every card whose category differs from the previous one. */
export function groupPageByCategory(page: readonly Rower[]): RowerListItem[] {
  const items: RowerListItem[] = [];
  page.forEach((rower, index) => {
    if (index === 0 || page[index - 1].category !== rower.category) {
      items.push({ kind: 'header', key: `header-${index}`, label: rower.category || noCategoryLabel });
    }
    items.push({ kind: 'rower', key: rower.id, rower });
  });
  return items;
}

/** The text of a rower's type badge; a value that is not a rower type raises UNKNOWN_ENUM_VALUE. */
export function getRowerTypeBadgeLabel(type: RowerType | null | undefined): string {
  if (type === undefined || type === null) return 'Non renseigné';
  return matchEnum(type, {
    competitor: () => 'Compétiteur',
    recreational: () => 'Loisir',
  });
}

/** The badge a card shows: none without type, and none for a stored type this version does not know. */
export function getRowerCardBadge(type: RowerType | null | undefined): string | null {
  if (!type) return null;
  try {
    return getRowerTypeBadgeLabel(type);
  } catch {
    return null;
  }
}
