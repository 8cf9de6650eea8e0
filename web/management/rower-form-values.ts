// Select values of the rower forms and the changes they make to a rower.
// "null" is the choice "none" (clears the field); in the bulk form "unchanged" leaves it alone.
import type { RowerChanges } from '@/model/club-overview-store';
import type { Rower, RowerCategory, RowerType } from '@/model/types';

export const NONE = 'null';
export const UNCHANGED = 'unchanged';

export interface RowerFormValues {
  rowerName: string;
  category: string;
  type: string;
}

export interface BulkRowerFormValues {
  category: string;
  type: string;
}

export function rowerFormDefaults(rower?: Partial<Rower>): RowerFormValues {
  return { rowerName: rower?.name ?? '', category: rower?.category ?? NONE, type: rower?.type ?? NONE };
}

export const bulkRowerFormDefaults: BulkRowerFormValues = { category: UNCHANGED, type: UNCHANGED };

const fromSelect = <T extends string>(value: string): T | undefined =>
  value === NONE || value === '' ? undefined : (value as T);

/** The single edit: every field written, "none" giving an absent field. */
export function rowerChangesFromForm(values: RowerFormValues): RowerChanges {
  return {
    name: values.rowerName,
    category: fromSelect<RowerCategory>(values.category),
    type: fromSelect<RowerType>(values.type),
  };
}

/** The bulk edit: only the fields whose select was moved off "unchanged"; "none" clears the field. */
export function bulkRowerChangesFromForm(values: BulkRowerFormValues): RowerChanges {
  const changes: RowerChanges = {};
  if (values.category !== UNCHANGED) changes.category = fromSelect<RowerCategory>(values.category);
  if (values.type !== UNCHANGED) changes.type = fromSelect<RowerType>(values.type);
  return changes;
}
