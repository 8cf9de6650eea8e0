// The first-run page: sets up the real club from one-name-per-line lists, or starts the demonstration club.
// Both replace the whole club overview; neither touches the note, the level settings, sessions or incidents.
import { useState } from 'react';
import { useForm, type Resolver } from 'react-hook-form';
import { ArrowRight, Check, CircleHelp } from 'lucide-react';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { getErrorMessage } from '@/model/errors';
import { makeBoatId, makeRouteId, makeRowerId } from '@/model/ids';
import { dedent, splitNames } from '@/model/text';
import type { ClubOverview } from '@/model/types';
import { Button } from '@/shell/ui/button';
import { describedField, FieldError, Form, FormField, helpLineId, Label } from '@/shell/ui/form';
import { Input } from '@/shell/ui/input';
import { hashPassword } from '@/shell/use-admin';
import { toast } from '@/shell/toast';
import { loadDemoLogbook, startDemoMode } from './demo-run';
import type { OnboardingFormValues } from './onboarding-form-schema';
import { useDemoSessionGenerator } from './use-demo-session-generator';

// The rules (zod) and the logbook (the query builder) load when the form is first used, not before the page paints.
const loadRules = () => import('./onboarding-form-schema');
const resolveOnboarding: Resolver<OnboardingFormValues> = async (values, context, options) =>
  (await loadRules()).onboardingResolver(values, context, options);
const prepareForm = () => {
  loadRules().catch(() => {});
  loadDemoLogbook().catch(() => {});
};

/**
 * Takes out what an interrupted demo left; true when the form may go on. A logbook that cannot be opened hides its
 * mark; without a local copy either, nothing is known to take out. Otherwise nothing is stored: the form keeps its
 * values for another try.
 */
async function takeOutInterruptedDemo(): Promise<boolean> {
  const { discardInterruptedDemo, interruptedDemoBoats, LogbookUnavailable } = await loadDemoLogbook();
  try {
    await discardInterruptedDemo();
    return true;
  } catch (failure) {
    if (failure instanceof LogbookUnavailable) return interruptedDemoBoats().length === 0;
    throw failure;
  }
}

export function buildClubOverview(values: OnboardingFormValues): ClubOverview {
  return {
    club: { password: hashPassword(values.clubPassword) },
    boats: splitNames(values.boats).map((name) => ({ id: makeBoatId(), name })),
    routes: splitNames(values.routes).map((name) => ({ id: makeRouteId(), name })),
    rowers: splitNames(values.rowers).map((name) => ({ id: makeRowerId(), name })),
  };
}

const boatsPlaceholder = dedent`
  Exemple:
  100 Swift
  101 Hudson
  102 WinTech
  103 Empacher
  104 Vespoli
  105 Swift
  106 WinTech
  200 Hudson
  201 WinTech
  202 Hudson
  203 Vespoli
  401 Hudson
  402 WinTech
  800 Filippi
`;

const textAreaClass = 'input mt-1 w-full resize-y font-mono text-xs placeholder:text-gray-500';

interface OnboardingPageProps {
  setIsOnboardingDone: (done: boolean) => void;
}

export function OnboardingPage({ setIsOnboardingDone }: OnboardingPageProps) {
  const [isDemoRunning, setIsDemoRunning] = useState(false);
  const setClubOverview = useClubOverviewStore((state) => state.setClubOverview);
  const generateDemoSessions = useDemoSessionGenerator();
  const form = useForm<OnboardingFormValues>({ resolver: resolveOnboarding });

  const onSubmit = async (values: OnboardingFormValues) => {
    const goOn = await takeOutInterruptedDemo().catch((failure: unknown) => {
      toast.error(
        `Les sessions du mode démo interrompu n'ont pas pu être retirées du logbook : ${getErrorMessage(failure)}`,
      );
      return false;
    });
    if (!goOn) return;
    setClubOverview(buildClubOverview(values));
    setIsOnboardingDone(true);
  };

  const runDemo = () =>
    startDemoMode({ setBusy: setIsDemoRunning, setClubOverview, setIsOnboardingDone, generateDemoSessions });

  const errors = form.formState.errors;

  return (
    <div className="flex min-h-screen flex-col">
      <header className="bg-gradient-to-r from-steel-blue-800 to-steel-blue-700 p-6">
        <div className="mx-auto max-w-screen-sm">
          <h1 className="text-center text-2xl font-semibold text-[#f3f4f6]">Configurez votre application</h1>
        </div>
      </header>
      <main className="mx-auto w-full max-w-screen-lg flex-1 py-6">
        <Form {...form}>
          <form onSubmit={form.handleSubmit(onSubmit)} onFocus={prepareForm} noValidate>
            <fieldset disabled={isDemoRunning} className="flex flex-col gap-6">
              <section className="my-4 border-l-4 border-[#3b82f6] bg-[#dbeafe] p-4 text-[#172554]">
                <div className="flex items-center gap-2">
                  <CircleHelp className="h-5 w-5" aria-hidden />
                  <h2 className="font-medium">Souhaitez-vous juste tester Vantrel ?</h2>
                </div>
                <p className="my-2 text-sm">
                  Si vous souhaitez simplement tester l&apos;application, vous pouvez activer le mode démo pour utiliser
                  des données fictives.
                </p>
                <Button variant="outlined" type="button" className="text-sm" loading={isDemoRunning} onClick={runDemo}>
                  Lancer l&apos;application en mode démo
                  <ArrowRight className="ml-2 h-4 w-4" aria-hidden />
                </Button>
              </section>

              <div className="bg-white p-6">
                <Label htmlFor="clubPassword">Mot de passe</Label>
                <p id={helpLineId('clubPassword')} className="mt-1 text-xs text-gray-500">
                  Le mot de passe sera utile pour protéger les actions sensibles.
                </p>
                <FormField
                  control={form.control}
                  name="clubPassword"
                  render={({ field }) => (
                    <Input
                      {...field}
                      value={field.value ?? ''}
                      id="clubPassword"
                      type="password"
                      {...describedField('clubPassword', { error: errors.clubPassword?.message, help: true })}
                    />
                  )}
                />
                <FieldError fieldId="clubPassword" message={errors.clubPassword?.message} className="mt-1" />
              </div>

              <div className="grid grid-cols-2 gap-6">
                <div className="flex flex-col gap-6">
                  <div className="bg-white p-6">
                    <Label htmlFor="boats">Bateaux</Label>
                    <p id={helpLineId('boats')} className="mt-1 text-xs text-gray-500">
                      Entrez le nom de vos bateaux, un par ligne
                    </p>
                    <FormField
                      control={form.control}
                      name="boats"
                      render={({ field }) => (
                        <textarea
                          {...field}
                          value={field.value ?? ''}
                          id="boats"
                          rows={13}
                          placeholder={boatsPlaceholder}
                          className={textAreaClass}
                          {...describedField('boats', { error: errors.boats?.message, help: true })}
                        />
                      )}
                    />
                    <FieldError fieldId="boats" message={errors.boats?.message} className="mt-1" />
                  </div>
                  <div className="bg-white p-6">
                    <Label htmlFor="routes">Parcours (facultatif)</Label>
                    <p id={helpLineId('routes')} className="mt-1 text-xs text-gray-500">
                      Entrez le nom de vos parcours, un par ligne
                    </p>
                    <FormField
                      control={form.control}
                      name="routes"
                      render={({ field }) => (
                        <textarea
                          {...field}
                          value={field.value ?? ''}
                          id="routes"
                          rows={3}
                          className={textAreaClass}
                          {...describedField('routes', { help: true })}
                        />
                      )}
                    />
                  </div>
                </div>
                <div className="bg-white p-6">
                  <Label htmlFor="rowers">Rameurs</Label>
                  <p id={helpLineId('rowers')} className="mt-1 text-xs text-gray-500">
                    Entrez le nom de vos rameurs, un par ligne
                  </p>
                  <FormField
                    control={form.control}
                    name="rowers"
                    render={({ field }) => (
                      <textarea
                        {...field}
                        value={field.value ?? ''}
                        id="rowers"
                        rows={25}
                        className={textAreaClass}
                        {...describedField('rowers', { error: errors.rowers?.message, help: true })}
                      />
                    )}
                  />
                  <FieldError fieldId="rowers" message={errors.rowers?.message} className="mt-1" />
                </div>
              </div>

              <Button variant="primary" type="submit" className="mb-8">
                Valider les informations
                <Check className="ml-2 h-4 w-4" aria-hidden />
              </Button>
            </fieldset>
          </form>
        </Form>
      </main>
    </div>
  );
}
