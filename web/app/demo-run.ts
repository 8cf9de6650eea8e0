// The demo button's action: the demonstration club, its year of sessions saved to the logbook, then the password.
// The generator, its name data and the logbook's query builder load only when the demo runs; the busy look is
// painted before any of it.
import { getErrorMessage } from '@/model/errors';
import type { ClubOverview } from '@/model/types';
import { afterNextPaint } from '@/shell/lazy-part';
import { showAlert } from '@/shell/modal-dialogs';
import { toast } from '@/shell/toast';
import { hashPassword } from '@/shell/use-admin';
import type { DemoClub, DemoSaveOutcome, SessionWriter } from './demo-data';
import { demoAdminPassword } from './demo-settings';

const DEMO_ROWERS = 100;
const DEMO_ROUTES = 3;

const loadGenerator = () => import('./demo-data');
export const loadDemoLogbook = () => import('./demo-logbook');

// The logbook's opening started with the demo, while its busy look is painted; the save waits for that one.
let startedOpening: Promise<void> | undefined;

/**
 * Generates the year for the club, then saves it chunk after chunk under the demo's mark, after taking out what an
 * interrupted demo left. Rejects with LogbookUnavailable when the logbook cannot be opened: nothing is saved then.
 */
export async function saveDemoYear(club: DemoClub, repository: SessionWriter): Promise<DemoSaveOutcome> {
  const opening = startedOpening;
  startedOpening = undefined;
  const [
    { generateDemoHistory, saveDemoHistory },
    { clearDemoMark, discardInterruptedDemo, markDemoSaving, openLogbook },
  ] = await Promise.all([loadGenerator(), loadDemoLogbook()]);
  performance.mark('demo:generate');
  const history = generateDemoHistory(club);
  performance.mark('demo:generated');
  await (opening ?? openLogbook());
  await discardInterruptedDemo();
  await markDemoSaving(club.boats.map((boat) => boat.id));
  const outcome = await saveDemoHistory(history, repository);
  await clearDemoMark();
  performance.mark('demo:saved');
  return outcome;
}

interface DemoModeSteps {
  setBusy: (busy: boolean) => void;
  setClubOverview: (club: ClubOverview) => void;
  setIsOnboardingDone: (done: boolean) => void;
  /** The operation of useDemoSessionGenerator: reads the club just set, generates and saves its year. */
  generateDemoSessions: () => Promise<DemoSaveOutcome>;
}

/** Never rejects: a failure ends the busy look with one toast and leaves the first-run page usable. */
export async function startDemoMode(steps: DemoModeSteps): Promise<void> {
  steps.setBusy(true);
  // The generator's module and the logbook's travel, and the logbook opens, while the busy look is painted.
  const generator = loadGenerator();
  generator.catch(() => {});
  const logbook = loadDemoLogbook();
  logbook.catch(() => {});
  startedOpening = logbook.then((module) => module.openLogbook());
  startedOpening.catch(() => {});
  await new Promise<void>((resolve) => afterNextPaint(resolve));
  performance.mark('demo:painted');
  try {
    const { generateDemoBoats, generateDemoRoutes, generateDemoRowers } = await generator;
    performance.mark('demo:loaded');
    steps.setClubOverview({
      club: { password: hashPassword(demoAdminPassword) },
      boats: generateDemoBoats(),
      rowers: generateDemoRowers(DEMO_ROWERS),
      routes: generateDemoRoutes(DEMO_ROUTES),
    });
    const outcome = await steps.generateDemoSessions();
    steps.setBusy(false);
    if (outcome.failedChunks > 0)
      toast.warning(
        `${outcome.failedChunks} lot(s) de sessions sur ${outcome.chunks} n'ont pas pu être enregistrés dans le logbook.`,
      );
    if (outcome.crewlessChunks > 0)
      toast.warning(
        `Les équipages de ${outcome.crewlessChunks} lot(s) de sessions sur ${outcome.chunks} n'ont pas pu être enregistrés dans le logbook ; leurs sessions l'ont été.`,
      );
    steps.setIsOnboardingDone(true);
    await showAlert(`Le mot de passe admin du mode démo est "${demoAdminPassword}"`);
  } catch (error) {
    steps.setBusy(false);
    // The database layer has already said when the logbook could not be opened.
    const unavailable = await logbook.then(
      (module) => error instanceof module.LogbookUnavailable,
      () => false,
    );
    if (unavailable) return;
    toast.error(`Le mode démo n'a pas pu être lancé : ${getErrorMessage(error)}`);
  }
}
