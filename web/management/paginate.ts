// Paging of the rowers list: the slice of one page, the page count and the page sizes offered.
// Pure functions; the tab keeps the current page and the page size.

export const pageSizes = [16, 32, 64, 128, 256] as const;
type PageSize = (typeof pageSizes)[number];
export const defaultPageSize: PageSize = 32;

/** A stored page size that is not one of the offered sizes (corrupt, hand-edited) reads as the default. */
export function normalizePageSize(value: unknown): PageSize {
  return (pageSizes as readonly unknown[]).includes(value) ? (value as PageSize) : defaultPageSize;
}

/** The items of page `currentPage` (1-based): fewer on the last page, none beyond it. */
export function paginate<T>(
  items: readonly T[],
  { currentPage, pageSize }: { currentPage: number; pageSize: number },
): T[] {
  return items.slice((currentPage - 1) * pageSize, currentPage * pageSize);
}

export function pageCount(itemCount: number, pageSize: number): number {
  return Math.ceil(itemCount / pageSize);
}
