// The end dialog: validation, the answers of the logbook shown to the user, a double submit, and an end
// that stays until it is saved.
// The logbook is faked at the repository's edge; the stores are the real ones.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast as sonner } from 'sonner';
import { useSessionStore } from '@/model/session-store';
import { useIncidentStore } from '@/model/incident-store';
import { err, ok } from '@/model/result';
import type { Session } from '@/model/types';
import { SessionDatabaseRepository } from '@/database/session-database-repository';
import { sessionHistoryRepository } from '@/database/session-history-repository';
import { Toaster } from '@/shell/toast';
import { EndSessionDialog, EndSessionForm } from './end-session-dialog';

const NOW = new Date(2024, 2, 17, 10, 42, 10);

let session: Session;
let setIsOpen: ReturnType<typeof vi.fn<(open: boolean) => void>>;

function renderDialog() {
  setIsOpen = vi.fn<(open: boolean) => void>();
  render(
    <>
      <EndSessionDialog isOpen setIsOpen={setIsOpen} session={session} />
      <Toaster />
    </>,
  );
  return { user: userEvent.setup(), dialog: screen.getByRole('dialog', { name: 'Terminer une sortie' }) };
}

const endField = (dialog: HTMLElement) => within(dialog).getByLabelText('Date et heure de la fin');
const submit = (dialog: HTMLElement) => within(dialog).getByRole('button', { name: 'Terminer la sortie' });

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ['Date'] });
  vi.setSystemTime(NOW);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useSessionStore.getState().reset();
  useIncidentStore.getState().reset();
  useSessionStore.getState().startSession({
    boat: { id: 'boat-1', name: 'Skiff' },
    route: null,
    rowers: [{ id: 'rower-a', name: 'Alice' }],
    startDateTime: new Date(2024, 2, 17, 9, 0).toISOString(),
    comment: 'au départ',
  });
  session = useSessionStore.getState().session[0];
});

afterEach(() => {
  act(() => {
    sonner.dismiss();
  });
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('EndSessionDialog', () => {
  it('asks for the end, keeps the message after "Maintenant !", then ends with the start comment', async () => {
    const save = vi.spyOn(SessionDatabaseRepository.prototype, 'saveSessions').mockResolvedValue(ok(null));
    const { user, dialog } = renderDialog();
    expect(within(dialog).getByLabelText('Commentaire')).toHaveValue('au départ');

    await user.click(submit(dialog));
    expect(await within(dialog).findByText('Ce champ est requis')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Maintenant !' }));
    expect(endField(dialog)).toHaveValue('2024-03-17T10:42');
    expect(within(dialog).getByText('Ce champ est requis')).toBeInTheDocument();

    await user.click(submit(dialog));
    expect(await screen.findByText('La fin de la sortie a bien été enregistrée')).toBeInTheDocument();
    expect(setIsOpen).toHaveBeenCalledWith(false);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save.mock.calls[0][0][0]).toMatchObject({
      comment: 'au départ',
      endDateTime: new Date(2024, 2, 17, 10, 42).toISOString(),
    });
    expect(useSessionStore.getState().session).toEqual([]);
  });

  it('shows an end before the start under the field and clears it once the end changes', async () => {
    const save = vi.spyOn(SessionDatabaseRepository.prototype, 'saveSessions');
    const { user, dialog } = renderDialog();
    await user.type(endField(dialog), '2024-03-17T08:59');
    await user.click(submit(dialog));
    expect(
      await within(dialog).findByText('La date de fin doit être postérieure à la date de début'),
    ).toBeInTheDocument();
    expect(save).not.toHaveBeenCalled();
    await user.clear(endField(dialog));
    await user.type(endField(dialog), '2024-03-17T09:30');
    expect(
      within(dialog).queryByText('La date de fin doit être postérieure à la date de début'),
    ).not.toBeInTheDocument();
  });

  it('stores the typed incident, and none once the box is unticked again', async () => {
    const save = vi.spyOn(SessionDatabaseRepository.prototype, 'saveSessions').mockResolvedValue(ok(null));
    const { user, dialog } = renderDialog();
    const box = within(dialog).getByLabelText('Il y a eu un incident pendant cette sortie');
    await user.click(box);
    await user.type(within(dialog).getByPlaceholderText("Décrivez l'incident qui a eu lieu..."), 'Aviron cassé');
    await user.click(box);
    expect(within(dialog).queryByPlaceholderText("Décrivez l'incident qui a eu lieu...")).not.toBeInTheDocument();
    await user.click(box);
    expect(within(dialog).getByPlaceholderText("Décrivez l'incident qui a eu lieu...")).toHaveValue('');
    await user.click(box);
    await user.type(endField(dialog), '2024-03-17T10:00');
    await user.click(submit(dialog));
    await screen.findByText('La fin de la sortie a bien été enregistrée');
    expect(save.mock.calls[0][0][0]).not.toHaveProperty('incidentId');
    expect(useIncidentStore.getState().incidents).toEqual([]);
  });

  it.each([
    ['the logbook refuses the session', () => Promise.resolve(err({ code: 'FAILED_TO_SAVE_SESSION' }))],
    ['the logbook cannot be opened', () => Promise.reject(new Error('Failed to load database'))],
  ])('keeps the dialog and the session when %s, with an error toast', async (_name, answer) => {
    vi.spyOn(SessionDatabaseRepository.prototype, 'saveSessions').mockImplementation(answer);
    const { user, dialog } = renderDialog();
    await user.type(endField(dialog), '2024-03-17T10:00');
    await user.click(within(dialog).getByLabelText('Il y a eu un incident pendant cette sortie'));
    await user.click(submit(dialog));
    expect(await screen.findByText('Une erreur est survenue lors de la sauvegarde de la sortie')).toBeInTheDocument();
    expect(setIsOpen).not.toHaveBeenCalled();
    expect(endField(dialog)).toHaveValue('2024-03-17T10:00');
    expect(submit(dialog)).toBeEnabled();
    expect(useSessionStore.getState().session).toEqual([session]);
    expect(useIncidentStore.getState().incidents).toEqual([]);
  });

  it('takes the end back with an error toast when storage is full', async () => {
    vi.spyOn(SessionDatabaseRepository.prototype, 'saveSessions').mockResolvedValue(ok(null));
    const removed = vi.spyOn(sessionHistoryRepository, 'removeSession').mockResolvedValue(undefined);
    const { user, dialog } = renderDialog();
    await user.type(endField(dialog), '2024-03-17T10:00');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    await user.click(submit(dialog));
    expect(await screen.findByText('Une erreur est survenue lors de la sauvegarde de la sortie')).toBeInTheDocument();
    expect(removed).toHaveBeenCalledWith(session.id);
    expect(useSessionStore.getState().session).toEqual([session]);
    expect(setIsOpen).not.toHaveBeenCalled();
  });

  it('saves once and shows the button busy while a double click waits for the logbook', async () => {
    let answer: (value: ReturnType<typeof ok<null>>) => void = () => {};
    const save = vi
      .spyOn(SessionDatabaseRepository.prototype, 'saveSessions')
      .mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    const { user, dialog } = renderDialog();
    await user.type(endField(dialog), '2024-03-17T10:00');
    await user.dblClick(submit(dialog));
    await vi.waitFor(() => expect(save).toHaveBeenCalled());
    expect(submit(dialog)).toBeDisabled();
    await act(async () => answer(ok(null)));
    await screen.findByText('La fin de la sortie a bien été enregistrée');
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('cannot be dismissed while its end is saved, and a second form of the same session ends nothing meanwhile', async () => {
    let answer: (value: ReturnType<typeof ok<null>>) => void = () => {};
    const save = vi
      .spyOn(SessionDatabaseRepository.prototype, 'saveSessions')
      .mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    const { user, dialog } = renderDialog();
    await user.type(endField(dialog), '2024-03-17T10:00');
    await user.click(submit(dialog));
    await vi.waitFor(() => expect(save).toHaveBeenCalledTimes(1));

    expect(within(dialog).getByRole('button', { name: 'Annuler' })).toBeDisabled();
    expect(within(dialog).getByRole('button', { name: 'Close' })).toBeDisabled();
    await user.keyboard('{Escape}');
    expect(setIsOpen).not.toHaveBeenCalled();

    const other = render(<EndSessionForm session={session} afterSubmit={() => {}} afterCancel={() => {}} />);
    // Beside the modal dialog, which turns the page's pointer events off; it repeats the first's ids,
    // so its field is found by name.
    const beside = userEvent.setup({ pointerEventsCheck: 0 });
    await beside.type(
      other.container.querySelector<HTMLInputElement>('input[name="endDateTime"]')!,
      '2024-03-17T11:00',
    );
    await beside.click(within(other.container).getByRole('button', { name: 'Terminer la sortie' }));
    expect(save).toHaveBeenCalledTimes(1);

    await act(async () => answer(ok(null)));
    await screen.findByText('La fin de la sortie a bien été enregistrée');
    expect(setIsOpen).toHaveBeenCalledWith(false);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save.mock.calls[0][0][0]).toMatchObject({ endDateTime: new Date(2024, 2, 17, 10, 0).toISOString() });
  });

  it('closes once another dialog of the same session has ended it', async () => {
    let answer: (value: ReturnType<typeof ok<null>>) => void = () => {};
    vi.spyOn(SessionDatabaseRepository.prototype, 'saveSessions').mockImplementation(
      () => new Promise((resolve) => (answer = resolve)),
    );
    const error = vi.spyOn(sonner, 'error');
    // The first dialog's end is in flight when the page shows the boat's end dialog again.
    const first = render(<EndSessionForm session={session} afterSubmit={() => {}} afterCancel={() => {}} />);
    const firstUser = userEvent.setup();
    await firstUser.type(
      first.container.querySelector<HTMLInputElement>('input[name="endDateTime"]')!,
      '2024-03-17T10:00',
    );
    await firstUser.click(within(first.container).getByRole('button', { name: 'Terminer la sortie' }));
    renderDialog();
    expect(setIsOpen).not.toHaveBeenCalled();

    await act(async () => answer(ok(null)));
    await vi.waitFor(() => expect(setIsOpen).toHaveBeenCalledWith(false));
    expect(useSessionStore.getState().session).toEqual([]);
    expect(error).not.toHaveBeenCalled();
  });
});
