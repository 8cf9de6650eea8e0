// Adding several boats at once, one name per line, all of the chosen type.
import { useState } from 'react';
import { Plus } from 'lucide-react';
import { BoatType } from '@/model/types';
import { boatTypeLabels } from '@/model/boat-types';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { Button } from '@/shell/ui/button';
import { Dialog, DialogContent } from '@/shell/ui/dialog';
import { BulkAddFields } from './bulk-add-fields';
import { addOneByOne, boatBulkAddTexts, reportBulkAdd } from './bulk-add';
import { splitNames } from '@/model/text';
import { LabeledSelect } from './labeled-select';

export function AddBoatsDialog() {
  const [open, setOpen] = useState(false);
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
    <>
      <Button type="button" onClick={() => setOpen(true)}>
        <Plus aria-hidden className="mr-1 h-4 w-4" />
        Ajouter des bateaux
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        {open && (
          <DialogContent title="Ajouter des bateaux">
            <BulkAddFields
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
            </BulkAddFields>
          </DialogContent>
        )}
      </Dialog>
    </>
  );
}
