// Entry of the page: loads the style sheet and mounts the user interface into #root, once.
// The toaster and the modal hosts sit beside App so they outlive its switch between first run and application.
// A start mounts once the code of the page it shows is loaded (the first-run page's, or the current page's and the
// bottom bar's), so the first paint shows that page.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App, preloadFirstRun, preloadPage } from '@/app/app';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useOnboardingStore } from '@/model/onboarding-store';
import { AlertModalHost, ConfirmModalHost, PromptModalHost } from '@/shell/modal-dialogs';
import { useNavigationStore } from '@/shell/navigation-store';
import { Toaster } from '@/shell/toast';
import './assets/index.css';

const mount = () =>
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
      <Toaster />
      <ConfirmModalHost />
      <PromptModalHost />
      <AlertModalHost />
    </StrictMode>,
  );

// A page that fails to load is shown by its error boundary once mounted.
const onboarded =
  useOnboardingStore.getState().isOnboarded && useClubOverviewStore.getState().clubOverview.club.password !== '';
const loading = onboarded ? preloadPage(useNavigationStore.getState().navigation.page) : preloadFirstRun();
loading.then(mount, mount);
