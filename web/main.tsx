// Entry of the page: loads the style sheet and mounts the user interface into #root, once.
// The toaster and the modal hosts sit beside App so they outlive its switch between first run and application.
// A start past the first run mounts once the current page's code and the bottom bar's are loaded, so the first paint
// shows that page.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App, preloadPage } from '@/app/app';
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

// A flag without a stored password shows the first-run page, which is in this script.
if (useOnboardingStore.getState().isOnboarded && useClubOverviewStore.getState().clubOverview.club.password !== '') {
  // A page that fails to load is shown by its error boundary once mounted.
  preloadPage(useNavigationStore.getState().navigation.page).then(mount, mount);
} else {
  mount();
}
