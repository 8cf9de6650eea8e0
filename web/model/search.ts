// Accent- and case-insensitive search: either normalised text containing the other matches.

export function removeDiacritics(text: string): string {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

export function normalizeSearchText(text: string): string {
  return removeDiacritics(text).toLowerCase().trim();
}

export function matchesSearch(text: string, search: string): boolean {
  const a = normalizeSearchText(text ?? '');
  const b = normalizeSearchText(search ?? '');
  return a.includes(b) || b.includes(a);
}
