// Adding several rowers at once, one name per line, all of the chosen default category and type.
import { useState } from 'react';
import type { RowerCategory, RowerType } from '@/model/types';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { splitNames } from '@/model/text';
import { BulkAddDialog } from './bulk-add-fields';
import { addOneByOne, reportBulkAdd, rowerBulkAddTexts } from './bulk-add';
import { CategoryOptions, TypeOptions } from './rower-choices';
import { LabeledSelect } from './labeled-select';

/** The button and its dialog; the text and the defaults live as long as the tab. */
export function AddRowersDialog() {
  const [text, setText] = useState('');
  const [defaultCategory, setDefaultCategory] = useState('');
  const [defaultType, setDefaultType] = useState('');

  const addRowers = () => {
    const { addRower } = useClubOverviewStore.getState();
    const outcome = addOneByOne(splitNames(text), (name) =>
      addRower(name, defaultCategory as RowerCategory | '', defaultType as RowerType | ''),
    );
    if (reportBulkAdd(outcome, rowerBulkAddTexts)) setText('');
    if (outcome.failure !== undefined) throw outcome.failure;
  };

  return (
    <BulkAddDialog
      title="Ajouter des rameurs"
      label="Ajouter un ou plusieurs rameurs (un par ligne)"
      placeholder={'Rameur 1 \nRameur 2 \nRameur 3'}
      text={text}
      onTextChange={setText}
      addLabel="Ajouter le ou les rameurs"
      onAdd={addRowers}
    >
      <LabeledSelect
        label="Catégorie par défaut"
        value={defaultCategory}
        onChange={(event) => setDefaultCategory(event.target.value)}
      >
        <CategoryOptions noneValue="" />
      </LabeledSelect>
      <LabeledSelect
        label="Type par défaut"
        value={defaultType}
        onChange={(event) => setDefaultType(event.target.value)}
      >
        <TypeOptions noneValue="" />
      </LabeledSelect>
    </BulkAddDialog>
  );
}
