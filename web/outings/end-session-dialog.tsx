// The end-session dialog: end time, comment and incident for a boat that is back.
// A failure keeps the dialog open with what was typed; a thrown one becomes an error toast.
import { useEffect, useState } from 'react';
import { useForm } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { z } from 'zod';
import { nowAsLocalDateTimeString } from '@/model/dates';
import { matchEnum } from '@/model/match-enum';
import { mergeClassNames } from '@/model/class-names';
import { useSessionStore } from '@/model/session-store';
import type { Session } from '@/model/types';
import { toast } from '@/shell/toast';
import { Button } from '@/shell/ui/button';
import { ControlledDialog } from '@/shell/ui/dialog';
import { describedField, FieldError, Form, FormField, Label } from '@/shell/ui/form';
import { DateInput } from '@/shell/ui/date-input';
import { CommentField } from './start-session-fields';
import type { EndSessionCode } from './end-session-use-case';
import { useEndSession } from './use-end-session';
import { useEndingSessions } from './ending-sessions';

const endSessionFormSchema = z.object({
  endDateTime: z.string({ error: 'Ce champ est requis' }).min(1, { message: 'Ce champ est requis' }),
  comment: z.string(),
  incident: z.string().optional(),
});

type EndSessionFormValues = z.infer<typeof endSessionFormSchema>;

const saveFailedMessage = 'Une erreur est survenue lors de la sauvegarde de la sortie';
const endSavedMessage = 'La fin de la sortie a bien été enregistrée';
const endBeforeStartMessage = 'La date de fin doit être postérieure à la date de début';

interface EndSessionFormProps {
  session?: Session | null;
  afterSubmit: () => void;
  afterCancel: () => void;
}

export function EndSessionForm({ session, afterSubmit, afterCancel }: EndSessionFormProps) {
  const form = useForm<EndSessionFormValues>({
    resolver: zodResolver(endSessionFormSchema),
    defaultValues: { endDateTime: '', comment: session?.comment ?? '', incident: undefined },
  });
  const [hasIncident, setHasIncident] = useState(false);
  const isEnding = useEndingSessions((state) => (session ? state.ids.includes(session.id) : false));
  const endSessionUseCase = useEndSession();

  if (!session) return null;

  const onSubmit = form.handleSubmit(async (values) => {
    // Two clicks in one frame both pass the button, and a dialog opened again could end it a second time.
    const { begin, finish } = useEndingSessions.getState();
    if (!begin(session.id)) return;
    try {
      const [error] = await endSessionUseCase.execute({
        sessionId: session.id,
        endDateTime: values.endDateTime,
        comment: values.comment,
        incident: { checked: hasIncident, message: values.incident },
      });
      if (error) {
        matchEnum<EndSessionCode, void>(error.code as EndSessionCode, {
          END_DATE_BEFORE_START_DATE: () =>
            form.setError('endDateTime', { type: 'manual', message: endBeforeStartMessage }, { shouldFocus: true }),
          FAILED_TO_SAVE_SESSION: () => {
            toast.error(saveFailedMessage);
          },
          ONGOING_SESSION_NOT_FOUND: () => {
            toast.error(saveFailedMessage);
          },
        });
        return;
      }
      toast.success(endSavedMessage);
      afterSubmit();
    } catch (thrown) {
      console.error('Failed to end session', thrown);
      toast.error(saveFailedMessage);
    } finally {
      finish(session.id);
    }
  });

  return (
    <Form {...form}>
      <form className="flex flex-col gap-4" onSubmit={onSubmit} noValidate aria-label="Terminer une sortie">
        <FormField
          control={form.control}
          name="endDateTime"
          render={({ field, fieldState }) => (
            <div className="flex flex-col gap-1">
              <Label htmlFor="endDateTime">Date et heure de la fin</Label>
              <div className="flex flex-row items-stretch gap-2">
                <DateInput
                  ref={field.ref}
                  id="endDateTime"
                  name="endDateTime"
                  type="datetime-local"
                  className="input flex-1"
                  value={field.value}
                  onChange={(event) => field.onChange(event.target.value)}
                  onBlur={field.onBlur}
                  {...describedField('endDateTime', { error: fieldState.error?.message })}
                />
                <Button
                  type="button"
                  variant="outlined"
                  onClick={() => form.setValue('endDateTime', nowAsLocalDateTimeString(), { shouldValidate: false })}
                >
                  Maintenant !
                </Button>
              </div>
              <FieldError fieldId="endDateTime" message={fieldState.error?.message} />
            </div>
          )}
        />

        <FormField
          control={form.control}
          name="comment"
          render={({ field }) => <CommentField value={field.value} onChange={field.onChange} />}
        />

        <FormField
          control={form.control}
          name="incident"
          render={({ field }) => (
            // Only the check box's own line toggles it: a press elsewhere in the box would untick it and
            // erase the description.
            <div
              className={mergeClassNames(
                'flex flex-col gap-2 rounded border bg-gray-50 p-3',
                hasIncident ? 'border-gray-500' : 'border-gray-200',
              )}
            >
              <label className="flex flex-row items-center gap-2">
                <input
                  type="checkbox"
                  id="incident"
                  name="incident"
                  className="input"
                  checked={hasIncident}
                  onChange={(event) => {
                    setHasIncident(event.target.checked);
                    if (!event.target.checked) field.onChange(undefined);
                  }}
                />
                Il y a eu un incident pendant cette sortie
              </label>
              {hasIncident && (
                <textarea
                  id="incidentMessage"
                  name="incident"
                  rows={3}
                  className="input"
                  placeholder="Décrivez l'incident qui a eu lieu..."
                  value={field.value ?? ''}
                  onChange={(event) => field.onChange(event.target.value)}
                />
              )}
            </div>
          )}
        />

        <div className="flex flex-row justify-end gap-4">
          <Button type="button" variant="outlined" onClick={afterCancel} disabled={isEnding}>
            Annuler
          </Button>
          <Button type="submit" loading={isEnding}>
            Terminer la sortie
          </Button>
        </div>
      </form>
    </Form>
  );
}

interface EndSessionDialogProps {
  isOpen: boolean;
  setIsOpen: (open: boolean) => void;
  session?: Session | null;
}

export function EndSessionDialog({ isOpen, setIsOpen, session }: EndSessionDialogProps) {
  const saving = useEndingSessions((state) => (session ? state.ids.includes(session.id) : false));
  const ended = useSessionStore((state) => (session ? !state.getOngoingSession(session.id) : false));
  const close = () => setIsOpen(false);
  // An end saved elsewhere (another dialog of the same session) takes the session away: nothing is left to end here.
  useEffect(() => {
    if (isOpen && ended && !saving) setIsOpen(false);
  }, [isOpen, ended, saving, setIsOpen]);
  return (
    <ControlledDialog
      open={isOpen}
      onOpenChange={(open) => {
        if (!open && !saving) close();
      }}
      modal
      dismissible={!saving}
      title="Terminer une sortie"
    >
      <EndSessionForm session={session} afterSubmit={close} afterCancel={close} />
    </ControlledDialog>
  );
}
