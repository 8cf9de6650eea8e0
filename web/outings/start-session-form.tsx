// The start form: boat, route, rowers, start, estimated duration and comment, turned into a start.
// A pending check covers the form with its overlay; any other refusal shows as the error line.
import { useMemo } from 'react';
import { useForm } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { z } from 'zod';
import { getBoatRowersQuantity } from '@/model/boat-types';
import { useBoatLevelConfigStore } from '@/model/boat-level-config-store';
import { getRequiredQualifiedRowers } from '@/model/crew-rule';
import { addMinutes, readDate } from '@/model/dates';
import { dateStringSchema } from '@/model/date-schema';
import { getRowerCategoryOrder, getRowerTypeOrder, rowerCategoryLevels, rowerTypeLevels } from '@/model/rower-levels';
import { BoatType, RowerCategory, RowerType, type Route, type Rower } from '@/model/types';
import { Button } from '@/shell/ui/button';
import { Form, FormField, helpLineId } from '@/shell/ui/form';
import { LevelScale } from './level-scale';
import { ErrorBanner, StartSessionAlertOverlay, getAlertText } from './start-session-alert-overlay';
import {
  BoatField,
  CommentField,
  DurationField,
  RouteField,
  RowersField,
  StartDateTimeField,
  durationValues,
  type StartSessionBoat,
} from './start-session-fields';
import { getBoatTypeThresholds, type SessionToStart } from './start-session-use-case';
import { useStartSession } from './use-start-session';

const startSessionFormSchema = z.object({
  boat: z.object({
    id: z.string(),
    name: z.string(),
    isInMaintenance: z.boolean(),
    type: z.enum(Object.values(BoatType) as [BoatType, ...BoatType[]]),
    seriousnessCategory: z.enum(Object.values(RowerType) as [RowerType, ...RowerType[]]).nullable(),
    ageCategory: z.enum(Object.values(RowerCategory) as [RowerCategory, ...RowerCategory[]]).nullable(),
  }),
  route: z.object({ id: z.string(), name: z.string() }),
  selectedRowersOptions: z
    .array(z.object({ id: z.string(), name: z.string() }))
    .min(1, { message: 'Veuillez sélectionner au moins un rameur' }),
  startDateTime: dateStringSchema,
  durationValue: z.enum(durationValues),
  comment: z.string(),
});

export type StartSessionFormValues = z.infer<typeof startSessionFormSchema>;

export interface StartSessionData {
  boats: StartSessionBoat[];
  routes: Route[];
  rowers: Rower[];
}

function buildSessionToStart(values: StartSessionFormValues): SessionToStart {
  const startDatetime = readDate(values.startDateTime);
  return {
    boatId: values.boat.id,
    rowersId: values.selectedRowersOptions.map((rower) => rower.id),
    startDatetime,
    ...(values.durationValue === 'na'
      ? {}
      : { estimatedEndDatetime: addMinutes(startDatetime, Number(values.durationValue)) }),
    routeId: values.route.id === 'null' ? null : values.route.id,
    comment: values.comment,
  };
}

const typeLevels = rowerTypeLevels.map((row) => ({ label: row.label ?? 'Aucun', order: row.order }));
const categoryLevels = rowerCategoryLevels.map((row) => ({ label: row.category ?? 'Aucun', order: row.order }));

/** How many rowers of the boat's level its type's block threshold asks for; 0 when none. */
function useRequiredQualifiedRowers(boat: StartSessionBoat): number {
  const configs = useBoatLevelConfigStore((s) => s.boatTypeLevelConfigs);
  const type = boat.type ?? BoatType.OTHER;
  const k = getRequiredQualifiedRowers(getBoatTypeThresholds(type, configs).blockFrom, getBoatRowersQuantity(type));
  return k > 0 ? k : 0;
}

function LevelHint({ required }: { required: number }) {
  return (
    <p id={helpLineId('rowersIds')} className="text-sm text-gray-500">
      Il est nécessaire de sélectionner au moins {required} rameur(s) ayant au moins les niveaux requis pour ce bateau.
    </p>
  );
}

interface StartSessionFormProps {
  startSessionData: StartSessionData;
  values: StartSessionFormValues;
  cancelAction: () => void;
  onSessionStarted: () => void;
}

export function StartSessionForm({ startSessionData, values, cancelAction, onSessionStarted }: StartSessionFormProps) {
  const form = useForm<StartSessionFormValues>({
    resolver: zodResolver(startSessionFormSchema),
    defaultValues: values,
  });
  const {
    alert,
    startSessionError,
    isStarting,
    startSession,
    fixInputs,
    acceptBadAmountOfRowers,
    acceptToHaveSameRowersAlreadyOnStartedSession,
    acceptToHaveInvalidRowersLevel,
  } = useStartSession(onSessionStarted);

  const boat = form.watch('boat');
  const requiredQualified = useRequiredQualifiedRowers(boat);

  const overlay = useMemo(() => {
    if (!alert) return null;
    const goOn = (accept: (s: SessionToStart) => Promise<void>, failure: string) => () => {
      try {
        accept(buildSessionToStart(form.getValues())).catch((error) => console.error(failure, error));
      } catch (error) {
        console.error(failure, error);
      }
    };
    const onStartSessionClick =
      alert.code === 'BAD_AMOUNT_OF_ROWERS'
        ? goOn(acceptBadAmountOfRowers, 'Failed to accept bad amount of rowers')
        : alert.code === 'ROWERS_ALREADY_ON_STARTED_SESSION'
          ? goOn(
              acceptToHaveSameRowersAlreadyOnStartedSession,
              'Failed to accept to have same rowers already on started session',
            )
          : alert.details.whatToDo === 'alert'
            ? goOn(acceptToHaveInvalidRowersLevel, 'Failed to accept invalid rowers level on started session')
            : null;
    return (
      <StartSessionAlertOverlay
        TextContent={getAlertText(alert)}
        onStartSessionClick={onStartSessionClick}
        onFixSessionClick={fixInputs}
      />
    );
  }, [
    alert,
    form,
    fixInputs,
    acceptBadAmountOfRowers,
    acceptToHaveSameRowersAlreadyOnStartedSession,
    acceptToHaveInvalidRowersLevel,
  ]);

  const onSubmit = form.handleSubmit((valid) => startSession(buildSessionToStart(valid)));
  const hasLevels = boat.ageCategory !== null || boat.seriousnessCategory !== null;

  return (
    <Form {...form}>
      {overlay}
      <form
        className="flex flex-col gap-4"
        onSubmit={onSubmit}
        noValidate
        aria-label="Commencer une sortie"
        inert={alert !== null}
      >
        <div className="flex flex-row gap-4">
          <FormField
            control={form.control}
            name="boat"
            render={({ field }) => (
              <BoatField boats={startSessionData.boats} value={field.value} onChange={field.onChange} />
            )}
          />
          <FormField
            control={form.control}
            name="route"
            render={({ field }) => (
              <RouteField routes={startSessionData.routes} value={field.value} onChange={field.onChange} />
            )}
          />
        </div>

        {hasLevels && (
          <div className="flex flex-row gap-4" aria-label="Niveaux requis">
            <LevelScale
              levels={typeLevels}
              selectedLevelOrder={getRowerTypeOrder(boat.seriousnessCategory)}
              wrapperClassnames="w-4/12"
            />
            <LevelScale
              levels={categoryLevels}
              selectedLevelOrder={getRowerCategoryOrder(boat.ageCategory)}
              wrapperClassnames="w-8/12"
            />
          </div>
        )}

        <div className="flex flex-col gap-1">
          <FormField
            control={form.control}
            name="selectedRowersOptions"
            render={({ field, fieldState }) => (
              <RowersField
                rowers={startSessionData.rowers}
                values={field.value}
                onChange={field.onChange}
                errorMessage={fieldState.error?.message}
                fieldRef={field.ref}
                hasHelp={requiredQualified > 0}
              />
            )}
          />
          {requiredQualified > 0 && <LevelHint required={requiredQualified} />}
        </div>

        <div className="flex flex-row gap-4">
          <FormField
            control={form.control}
            name="startDateTime"
            render={({ field, fieldState }) => (
              <StartDateTimeField
                value={field.value}
                onChange={field.onChange}
                errorMessage={fieldState.error?.message}
                fieldRef={field.ref}
              />
            )}
          />
          <FormField
            control={form.control}
            name="durationValue"
            render={({ field, fieldState }) => (
              <DurationField
                value={field.value}
                onChange={field.onChange}
                errorMessage={fieldState.error?.message}
                fieldRef={field.ref}
              />
            )}
          />
        </div>

        <FormField
          control={form.control}
          name="comment"
          render={({ field }) => <CommentField value={field.value} onChange={field.onChange} />}
        />

        <div className="flex flex-row justify-end gap-4">
          <Button type="button" variant="outlined" onClick={cancelAction}>
            Annuler
          </Button>
          <Button type="submit" loading={isStarting}>
            Commencer la sortie
          </Button>
        </div>

        {startSessionError !== '' && <ErrorBanner message={startSessionError} />}
      </form>
    </Form>
  );
}
