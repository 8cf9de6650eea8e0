// Editing one rower: the pencil button of a card, its dialog and the form (name, category, type).
import { useId, useState } from 'react';
import { useForm } from 'react-hook-form';
import { Pencil } from 'lucide-react';
import type { Rower } from '@/model/types';
import { isBlank } from '@/model/text';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { toast } from '@/shell/toast';
import { Button } from '@/shell/ui/button';
import { Input } from '@/shell/ui/input';
import { describedField, FieldError } from '@/shell/ui/form';
import { Label } from '@/shell/ui/label';
import { IconDialogButton } from './tab-frame';
import { CategoryOptions, TypeOptions } from './rower-choices';
import { rowerChangesFromForm, rowerFormDefaults, type RowerFormValues } from './rower-form-values';
import { LabeledSelect } from './labeled-select';

export const rowerUpdatedText = 'Le rameur a été mise à jour';
const blankNameText = 'Le nom ne peut pas être vide';

export function useRowerForm({ defaultValues }: { defaultValues?: Partial<RowerFormValues> } = {}) {
  return useForm<RowerFormValues>({
    defaultValues: { ...rowerFormDefaults(), ...defaultValues },
  });
}

export function RowerEditForm({ rower, close }: { rower: Rower; close: () => void }) {
  const [start] = useState(() => rowerFormDefaults(rower));
  const form = useRowerForm({ defaultValues: start });
  const values = form.watch();
  const unchanged =
    values.rowerName === start.rowerName && values.category === start.category && values.type === start.type;
  const nameError = form.formState.errors.rowerName?.message;
  const nameId = useId();

  const submit = form.handleSubmit((submitted) => {
    useClubOverviewStore.getState().updateRower(rower.id, rowerChangesFromForm(submitted));
    toast.success(rowerUpdatedText);
    close();
  });

  return (
    <form onSubmit={submit} className="flex flex-col gap-4">
      {/* The error line stays out of the label: it describes the field, it does not name it. */}
      <div className="flex flex-col gap-1">
        <Label className="flex flex-col gap-1">
          Nom
          <Input
            id={nameId}
            {...form.register('rowerName', { validate: (name) => (isBlank(name) ? blankNameText : true) })}
            {...describedField(nameId, { error: nameError })}
          />
        </Label>
        <FieldError fieldId={nameId} message={nameError} />
      </div>
      <LabeledSelect label="Catégorie" {...form.register('category')}>
        <CategoryOptions />
      </LabeledSelect>
      <LabeledSelect label="Type" {...form.register('type')}>
        <TypeOptions />
      </LabeledSelect>
      <Button type="submit" disabled={unchanged} className="w-full">
        Mettre à jour la configuration
      </Button>
    </form>
  );
}

export function RowerEditDialog({ rower }: { rower: Rower }) {
  return (
    <IconDialogButton
      label="Modifier"
      icon={<Pencil aria-hidden className="h-4 w-4 text-steel-blue-800" />}
      title={`Mettre à jour ${rower.name}`}
      className="max-w-[40rem]"
    >
      {(close) => <RowerEditForm rower={rower} close={close} />}
    </IconDialogButton>
  );
}
