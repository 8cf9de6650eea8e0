// The category and type options of the rower forms, from the level tables.
import { rowerCategoryLevels, rowerTypeLevels } from '@/model/rower-levels';
import { NONE } from './rower-form-values';

/** `noneValue` is "null" in the edit forms and the empty text in the add dialog. */
export function CategoryOptions({ noneValue = NONE }: { noneValue?: string }) {
  return (
    <>
      {rowerCategoryLevels.map((row) => (
        <option key={row.order} value={row.category ?? noneValue}>
          {row.category ?? 'Aucune catégorie'}
        </option>
      ))}
    </>
  );
}

export function TypeOptions({ noneValue = NONE }: { noneValue?: string }) {
  return (
    <>
      {rowerTypeLevels.map((row) => (
        <option key={row.order} value={row.type ?? noneValue}>
          {row.label ?? 'Aucun type'}
        </option>
      ))}
    </>
  );
}
