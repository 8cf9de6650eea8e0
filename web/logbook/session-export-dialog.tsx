// The export form (date range and file type) and, after a written file, the success overlay.
// The defaults are taken when the body mounts, so every opening starts from today.
import { useState } from 'react';
import { useForm, type Control } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { Button } from '@/shell/ui/button';
import { DateInput } from '@/shell/ui/date-input';
import { describedField, FieldError, FormField, Label } from '@/shell/ui/form';
import { ExportSuccessOverlay } from './export-success-overlay';
import { defaultExportValues, sessionExportSchema, type SessionExportValues } from './session-export-schema';
import { useExportSessions } from './use-export-sessions';

const fileTypeOptions = [
  { value: 'ods', label: '.ods - OpenDocument' },
  { value: 'xlsx', label: '.xlsx - Excel' },
  { value: 'json', label: '.json - JSON' },
  { value: 'csv', label: '.csv - CSV' },
] as const;

function DateField({
  control,
  name,
  label,
}: {
  control: Control<SessionExportValues>;
  name: 'fromDate' | 'toDate';
  label: string;
}) {
  return (
    <FormField
      control={control}
      name={name}
      render={({ field, fieldState }) => (
        <div className="flex-1">
          <Label>
            {label}
            <DateInput
              type="date"
              id={name}
              className="input mt-1 w-full"
              {...field}
              {...describedField(name, { error: fieldState.error?.message })}
            />
          </Label>
          <FieldError fieldId={name} message={fieldState.error?.message} />
        </div>
      )}
    />
  );
}

export function SessionExportDialog({ closeDialog }: { closeDialog: () => void }) {
  const [defaults] = useState(() => defaultExportValues());
  const form = useForm<SessionExportValues>({
    resolver: zodResolver(sessionExportSchema),
    defaultValues: defaults,
    mode: 'onSubmit',
    reValidateMode: 'onChange',
  });
  const { exportSessions, isLoading, fileName, isExportSuccess, closeSuccess } = useExportSessions();

  const onSubmit = form.handleSubmit(async (values) => {
    await exportSessions(values);
  });

  const SuccessText = () => (
    <>
      <p>Export réalisé avec succès</p>
      <p>&quot;{fileName}&quot; a été téléchargé dans votre dossier &quot;Téléchargements&quot;</p>
    </>
  );

  return (
    <div className="relative">
      {/* Under the success overlay the form is out of reach: its Enter would write a second file. */}
      <form className="flex flex-col gap-6" onSubmit={onSubmit} noValidate inert={isExportSuccess}>
        <div className="flex gap-4">
          <DateField control={form.control} name="fromDate" label="Depuis le" />
          <DateField control={form.control} name="toDate" label="Jusqu'au" />
        </div>
        <FormField
          control={form.control}
          name="fileType"
          render={({ field, fieldState }) => (
            <div>
              <Label>
                Type de fichier
                <select
                  id="fileType"
                  className="input mt-1 w-full"
                  {...field}
                  {...describedField('fileType', { error: fieldState.error?.message })}
                >
                  {fileTypeOptions.map((o) => (
                    <option key={o.value} value={o.value}>
                      {o.label}
                    </option>
                  ))}
                </select>
              </Label>
              <FieldError fieldId="fileType" message={fieldState.error?.message} />
            </div>
          )}
        />
        <Button type="submit" loading={isLoading}>
          Exporter
        </Button>
      </form>
      {isExportSuccess && (
        <ExportSuccessOverlay
          TextContent={SuccessText}
          btn1={closeSuccess}
          btn2={() => {
            closeSuccess();
            closeDialog();
          }}
        />
      )}
    </div>
  );
}
