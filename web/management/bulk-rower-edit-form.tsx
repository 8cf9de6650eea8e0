// Setting the category and the type of the selected rowers in one step.
// Each select starts on "Ne pas modifier", so only the fields the user chose are written.
import { useForm } from 'react-hook-form';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { toast } from '@/shell/toast';
import { Button } from '@/shell/ui/button';
import { CategoryOptions, TypeOptions } from './rower-choices';
import { rowerUpdatedText } from './rower-edit-dialog';
import { LabeledSelect } from './labeled-select';
import {
  UNCHANGED,
  bulkRowerChangesFromForm,
  bulkRowerFormDefaults,
  type BulkRowerFormValues,
} from './rower-form-values';

const unchangedOptionText = 'Ne pas modifier';

export function useBulkRowerForm() {
  return useForm<BulkRowerFormValues>({ defaultValues: bulkRowerFormDefaults });
}

export function BulkRowerEditForm({ rowersIds, close }: { rowersIds: string[]; close: () => void }) {
  const form = useBulkRowerForm();
  const values = form.watch();
  const unchanged = values.category === UNCHANGED && values.type === UNCHANGED;

  const submit = form.handleSubmit((submitted) => {
    useClubOverviewStore.getState().updateRowers(rowersIds, bulkRowerChangesFromForm(submitted));
    toast.success(rowerUpdatedText);
    close();
  });

  return (
    <form onSubmit={submit} className="flex flex-col gap-4">
      <LabeledSelect label="Catégorie" {...form.register('category')}>
        <option value={UNCHANGED}>{unchangedOptionText}</option>
        <CategoryOptions />
      </LabeledSelect>
      <LabeledSelect label="Type" {...form.register('type')}>
        <option value={UNCHANGED}>{unchangedOptionText}</option>
        <TypeOptions />
      </LabeledSelect>
      <Button type="submit" disabled={unchanged} className="w-full">
        Mettre à jour la configuration
      </Button>
    </form>
  );
}
