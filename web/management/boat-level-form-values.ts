// Values of the boat-level form and what they store: "null" is no minimum.
import type { BoatLevelConfig, RowerCategory, RowerType } from '@/model/types';
import { NONE } from './rower-form-values';

export interface BoatLevelFormValues {
  minimalRowerCategory: string;
  minimalRowerType: string;
}

export function boatLevelFormDefaults(config?: Partial<BoatLevelConfig> | null): BoatLevelFormValues {
  return {
    minimalRowerCategory: config?.minimalRowerCategory ?? NONE,
    minimalRowerType: config?.minimalRowerType ?? NONE,
  };
}

type BoatLevelChange =
  | { kind: 'upsert'; minimalRowerCategory: RowerCategory | null; minimalRowerType: RowerType | null }
  | { kind: 'delete' };

/** Both minima at none removes the boat's entry; otherwise the entry is written, none as null. */
export function boatLevelChangeFromForm(values: BoatLevelFormValues): BoatLevelChange {
  const category =
    values.minimalRowerCategory === NONE || values.minimalRowerCategory === '' ? null : values.minimalRowerCategory;
  const type = values.minimalRowerType === NONE || values.minimalRowerType === '' ? null : values.minimalRowerType;
  if (category === null && type === null) return { kind: 'delete' };
  return {
    kind: 'upsert',
    minimalRowerCategory: category as RowerCategory | null,
    minimalRowerType: type as RowerType | null,
  };
}
