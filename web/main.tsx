// Entry of the page: loads the style sheet and mounts the user interface into #root, once.
// The toaster and the modal hosts sit beside App so they outlive its switch between first run and application.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from '@/app/app';
import { AlertModalHost, ConfirmModalHost, PromptModalHost } from '@/shell/modal-dialogs';
import { Toaster } from '@/shell/toast';
import './assets/index.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
    <Toaster />
    <ConfirmModalHost />
    <PromptModalHost />
    <AlertModalHost />
  </StrictMode>,
);
