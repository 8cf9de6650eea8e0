// Adding several boats at once, one name per line, all of the chosen type.
import { useState } from 'react';
import { BoatType } from '@/model/types';
import { boatTypeLabels } from '@/model/boat-types';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { BulkAddDialog } from './bulk-add-fields';
import { addOneByOne, boatBulkAddTexts, reportBulkAdd } from './bulk-add';
import { splitNames } from '@/model/text';
import { LabeledSelect } from './labeled-select';

export function AddBoatsDialog() {
  const [text, setText] = useState('');
  const [type, setType] = useState<BoatType>(BoatType.OTHER);

  const addBoats = () => {
    const { addBoat } = useClubOverviewStore.getState();
    const outcome = addOneByOne(splitNames(text), (name) => addBoat({ name, type }));
    if (outcome.failure === undefined) setType(BoatType.OTHER);
    if (reportBulkAdd(outcome, boatBulkAddTexts)) setText('');
    if (outcome.failure !== undefined) throw outcome.failure;
  };

  return (
    <BulkAddDialog
      title="Ajouter des bateaux"
      label="Ajouter un ou plusieurs bateaux (un par ligne)"
      placeholder={'bateau 1 \nbateau 2 \nbateau 3 \n...'}
      text={text}
      onTextChange={setText}
      addLabel="Ajouter le ou les bateaux"
      onAdd={addBoats}
    >
      <LabeledSelect
        label="Importer en tant que"
        value={type}
        onChange={(event) => setType(event.target.value as BoatType)}
      >
        {boatTypeLabels.map((row) => (
          <option key={row.type} value={row.type}>
            {row.label}
          </option>
        ))}
      </LabeledSelect>
    </BulkAddDialog>
  );
}
