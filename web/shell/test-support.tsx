// Helpers shared by the shell's component tests: the mounted hosts, the admin prompt, a club digest.
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast as sonnerToast } from 'sonner';
import { afterEach } from 'vitest';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { AlertModalHost, ConfirmModalHost, PromptModalHost } from './modal-dialogs';
import { Toaster } from './toast';
import { sha256Hex } from './use-admin';

// Sonner replays its still-active toasts to every new Toaster: clear them between tests.
afterEach(() => {
  sonnerToast.dismiss();
});

export function renderWithHosts(ui?: React.ReactNode) {
  return render(
    <>
      {ui}
      <ConfirmModalHost />
      <PromptModalHost />
      <AlertModalHost />
      <Toaster />
    </>,
  );
}

export function setStoredPassword(password: string | null) {
  const overview = useClubOverviewStore.getState().clubOverview;
  act(() => {
    useClubOverviewStore.getState().setClubOverview({
      ...overview,
      club: { ...overview.club, password: password === null ? '' : sha256Hex(password) },
    });
  });
}

export async function findAdminPasswordField() {
  const prompt = await screen.findByRole('dialog', { name: 'Mot de passe admin' });
  return prompt.querySelector('input')!;
}

export const queryAdminPrompt = () => screen.queryByRole('dialog', { name: 'Mot de passe admin' });

/** Answers the open password prompt: types the text (if any) and submits, or cancels on null. */
export async function answerPrompt(text: string | null) {
  const field = await findAdminPasswordField();
  if (text === null) {
    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    return;
  }
  if (text) await userEvent.type(field, text);
  await userEvent.click(screen.getByRole('button', { name: 'Soumettre' }));
}
