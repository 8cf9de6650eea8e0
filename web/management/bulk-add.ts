// Adding rowers or boats from a one-per-line text: the names, the loop and its outcome toast.
// The loop stops at the first failing addition; the toast tells how many were added.
import { toast } from '@/shell/toast';

interface BulkAddOutcome {
  added: number;
  total: number;
  /** The failure that stopped the loop, if any. */
  failure?: unknown;
}

export function addOneByOne(names: readonly string[], add: (name: string) => void): BulkAddOutcome {
  let added = 0;
  for (const name of names) {
    try {
      add(name);
    } catch (failure) {
      return { added, total: names.length, failure };
    }
    added += 1;
  }
  return { added, total: names.length };
}

type BulkAddVerdict = 'none' | 'some' | 'all';

export function judgeBulkAdd({ added, total }: BulkAddOutcome): BulkAddVerdict {
  if (added === 0) return 'none';
  return added < total ? 'some' : 'all';
}

interface BulkAddTexts {
  none: string;
  /** Between the number added and the total, as in "2 rameurs sur 3 ont été ajoutés". */
  someOf: string;
  all: string;
}

/** Shows the outcome's toast and answers whether the text field should be emptied. */
export function reportBulkAdd(outcome: BulkAddOutcome, texts: BulkAddTexts): boolean {
  const verdict = judgeBulkAdd(outcome);
  if (verdict === 'none') {
    toast.error(texts.none);
    return false;
  }
  if (verdict === 'some') toast.warning(`${outcome.added}${texts.someOf}${outcome.total} ont été ajoutés`);
  else toast.success(texts.all);
  return true;
}

export const rowerBulkAddTexts: BulkAddTexts = {
  none: "Aucun rameur n'a été ajouté",
  someOf: ' rameurs sur ',
  all: 'Tous les rameurs ont été ajoutés',
};

export const boatBulkAddTexts: BulkAddTexts = {
  none: "Aucun bateau n'a été ajouté",
  someOf: ' bateaux sur ',
  all: 'Tous les bateaux ont été ajoutés',
};
