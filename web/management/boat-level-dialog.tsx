// The minimal rower level of one boat: the shield button of a boat row, its dialog and its form.
import { useForm } from 'react-hook-form';
import { Shield } from 'lucide-react';
import { rowerCategoryLevels, rowerTypeLevels } from '@/model/rower-levels';
import { boatLevelConfigStore } from '@/model/boat-level-config-store';
import { toast } from '@/shell/toast';
import { Button } from '@/shell/ui/button';
import { NONE } from './rower-form-values';
import { IconDialogButton } from './tab-frame';
import { boatLevelChangeFromForm, boatLevelFormDefaults, type BoatLevelFormValues } from './boat-level-form-values';
import { LabeledSelect } from './labeled-select';

export function useBoatLevelForm({ defaultValues }: { defaultValues?: Partial<BoatLevelFormValues> } = {}) {
  return useForm<BoatLevelFormValues>({ defaultValues: { ...boatLevelFormDefaults(), ...defaultValues } });
}

export function BoatLevelForm({ boatId }: { boatId: string }) {
  const form = useBoatLevelForm({
    defaultValues: boatLevelFormDefaults(boatLevelConfigStore.getState().getBoatLevelConfig(boatId)),
  });
  // The submitted values become the form's starting values, so the button waits for the next change.
  const unchanged = !form.formState.isDirty;

  const submit = form.handleSubmit((submitted) => {
    const change = boatLevelChangeFromForm(submitted);
    const store = boatLevelConfigStore.getState();
    if (change.kind === 'delete') {
      store.deleteBoatLevelConfig(boatId);
      form.reset(boatLevelFormDefaults());
    } else {
      store.upsertBoatLevelConfig(boatId, {
        minimalRowerCategory: change.minimalRowerCategory,
        minimalRowerType: change.minimalRowerType,
      });
      form.reset(submitted);
    }
    toast.success('Configuration mise à jour');
  });

  return (
    <form onSubmit={submit} className="flex flex-col gap-4">
      <p className="whitespace-pre-line rounded border border-blue-100 bg-blue-50 p-2 text-sm">
        {"ℹ️ Ces paramètres vous permettent de restreindre l'enregistrement des sorties du bateau à certains rameurs.\n\n" +
          'Configurer une catégorie et/ou un type de rameur minimal alertera le preneur de note ou bloquera l\'enregistrement en fonction de la configuration globale du système de niveau (présent dans "paramètres divers")'}
      </p>
      <LabeledSelect label="Catégorie de rameur minimale" {...form.register('minimalRowerCategory')}>
        {rowerCategoryLevels.map((row) => (
          <option key={row.order} value={row.category ?? NONE}>
            {`${row.order} - ${row.category ?? 'Aucune catégorie minimale'}`}
          </option>
        ))}
      </LabeledSelect>
      <LabeledSelect label="Type de rameur minimale" {...form.register('minimalRowerType')}>
        {rowerTypeLevels.map((row) => (
          <option key={row.order} value={row.type ?? NONE}>
            {`${row.order} - ${row.label ?? 'Aucun type minimal'}`}
          </option>
        ))}
      </LabeledSelect>
      <Button type="submit" disabled={unchanged} className="w-full">
        Mettre à jour la configuration
      </Button>
    </form>
  );
}

export function BoatLevelDialog({ boatId, boatName }: { boatId: string; boatName: string }) {
  return (
    <IconDialogButton
      label="Niveau minimal"
      icon={<Shield aria-hidden className="h-4 w-4 text-steel-blue-800" />}
      title={`Gestion niveau de ${boatName}`}
      className="max-w-[40rem]"
    >
      {() => <BoatLevelForm boatId={boatId} />}
    </IconDialogButton>
  );
}
