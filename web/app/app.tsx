// The root of the user interface: the first-run gate, the page switch and the shortcut to the management page.
// The toaster and the modal hosts are mounted beside App by web/main.tsx, so they outlive the gate's switch.
// A render failure, of a page or of the whole, shows a message with the way back instead of a blank window.
import type { ReactNode } from 'react';
import { matchEnum } from '@/model/match-enum';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useOnboardingStore } from '@/model/onboarding-store';
import { useNavigationStore, type PageKey } from '@/shell/navigation-store';
import { hasAdminPassword, useAdmin } from '@/shell/use-admin';
import { useCtrlZShortcut } from '@/shell/use-ctrl-z-shortcut';
import { ErrorBoundary } from '@/shell/error-boundary';
import { lazyPart } from '@/shell/lazy-part';
import { OnboardingPage } from './first-run-page';
import { lazyPage } from './lazy-page';

// The pages' code loads apart, the bottom bar's too: a start on the first-run page needs none of it, and a later
// start loads only the page it shows. The first-run page stays in the main script: loaded apart, its code would be
// fetched only once the main script had run, which cost the first paint more than its parsing.
const BoathousePage = lazyPage(() => import('@/outings/boathouse-page').then((module) => module.BoathousePage));
const LogbookPage = lazyPage(() => import('@/logbook/logbook-page').then((module) => module.LogbookPage));
const ParametersPage = lazyPage(() => import('@/settings/management-page').then((module) => module.ParametersPage));
const MenuBar = lazyPart(() => import('@/shell/bottom-bar').then((module) => module.MenuBar));

/** Loads the code of one page and the bottom bar: the root draws them within its first render. */
export async function preloadPage(page: PageKey): Promise<void> {
  const loaded = matchEnum(page, {
    boathouse: () => BoathousePage.preload(),
    logbook: () => LogbookPage.preload(),
    parameters: () => ParametersPage.preload(),
  });
  await Promise.all([loaded, MenuBar.preload()]);
}
export async function preloadPages(): Promise<void> {
  await Promise.all([preloadPage('boathouse'), preloadPage('logbook'), preloadPage('parameters')]);
}

export function AppLayout({ children }: { children: ReactNode }) {
  return (
    <div className="fixed inset-0 flex h-screen max-h-screen flex-col gap-1 p-1">
      <main className="relative min-h-0 flex-1">{children}</main>
      <MenuBar />
    </div>
  );
}

function pageOf(page: PageKey) {
  return matchEnum(page, {
    boathouse: () => <BoathousePage />,
    logbook: () => <LogbookPage />,
    parameters: () => <ParametersPage />,
  });
}

const showPage = (page: PageKey) => () => useNavigationStore.getState().setPage(page);

export function App() {
  return (
    <ErrorBoundary backLabel="Retour au Boathouse" back={showPage('boathouse')} className="fixed inset-0">
      <AppContent />
    </ErrorBoundary>
  );
}

function AppContent() {
  const isOnboarded = useOnboardingStore((state) => state.isOnboarded);
  // A flag without a stored password (a club store lost or damaged) would open a Boathouse where every password is
  // refused: the first run is the only way on.
  const hasPassword = useClubOverviewStore((state) => state.clubOverview.club.password !== '');
  const setOnboarded = useOnboardingStore((state) => state.setOnboarded);
  const page = useNavigationStore((state) => state.navigation.page);
  const { askForAdminAccess } = useAdmin();

  // The listener keeps this first callback: it must read the digest and the page setter at the key press,
  // never values captured while the first-run page was shown. Without a stored password (the first run)
  // there is nothing to ask.
  useCtrlZShortcut(() => {
    if (!hasAdminPassword()) return;
    askForAdminAccess()
      .then((granted) => {
        if (granted) useNavigationStore.getState().setPage('parameters');
      })
      .catch((error: unknown) => console.error('Ctrl+Z admin check failed:', error));
  });

  if (!isOnboarded || !hasPassword) return <OnboardingPage setIsOnboardingDone={setOnboarded} />;
  return (
    <AppLayout>
      {/* Keyed by page: another page starts with a fresh boundary. The Boathouse's own way back leads elsewhere. */}
      <ErrorBoundary
        key={page}
        backLabel={page === 'boathouse' ? 'Ouvrir le Logbook' : 'Retour au Boathouse'}
        back={showPage(page === 'boathouse' ? 'logbook' : 'boathouse')}
      >
        {pageOf(page)}
      </ErrorBoundary>
    </AppLayout>
  );
}
