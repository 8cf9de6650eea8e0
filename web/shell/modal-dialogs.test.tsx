import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { AlertModalHost, ConfirmModalHost, PromptModalHost, showAlert, showConfirm, showPrompt } from './modal-dialogs';
import { ControlledDialog } from './ui/dialog';

/** Tracks whether a promise has settled, without awaiting it. */
function track<T>(promise: Promise<T>) {
  const state: { settled: boolean; value?: T } = { settled: false };
  void promise.then((value) => Object.assign(state, { settled: true, value }));
  return state;
}

const flush = () => act(async () => {});

function renderHosts() {
  return render(
    <>
      <button type="button">before</button>
      <ConfirmModalHost />
      <PromptModalHost />
      <AlertModalHost />
    </>,
  );
}

describe('without a mounted host', () => {
  it.each([
    ['alert', () => showAlert('x'), 'Alert function not set'],
    ['confirm', () => showConfirm('x'), 'Confirm function not set'],
    ['prompt', () => showPrompt('x'), 'Prompt function not set'],
  ])('the %s rejects and shows nothing', async (_kind, open, message) => {
    render(<div />);
    await expect(open()).rejects.toThrow(message);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('rejects again once its host has been unmounted', async () => {
    const { unmount } = render(<ConfirmModalHost />);
    unmount();
    await expect(showConfirm('x')).rejects.toThrow('Confirm function not set');
  });
});

describe('alert', () => {
  it('shows the message and resolves without a value on OK', async () => {
    renderHosts();
    let promise!: Promise<void>;
    act(() => {
      promise = showAlert('La note du coach');
    });
    expect(screen.getByText('La note du coach')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'OK' }));
    await expect(promise).resolves.toBeUndefined();
    expect(screen.queryByText('La note du coach')).toBeNull();
  });

  it('answers only the second of two requests in a row; the first never settles', async () => {
    renderHosts();
    let first!: Promise<void>;
    let second!: Promise<void>;
    act(() => {
      first = showAlert('premier');
      second = showAlert('second');
    });
    const firstState = track(first);
    const secondState = track(second);
    expect(screen.queryByText('premier')).toBeNull();
    expect(screen.getByText('second')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'OK' }));
    await flush();
    expect(secondState.settled).toBe(true);
    expect(firstState.settled).toBe(false);
    expect(screen.queryByRole('button', { name: 'OK' })).toBeNull();
  });
});

describe('confirm', () => {
  it.each([
    ['OK', true],
    ['Cancel', false],
  ])('answers %s with %s and closes', async (button, expected) => {
    renderHosts();
    let promise!: Promise<boolean>;
    act(() => {
      promise = showConfirm('Archiver ?');
    });
    await userEvent.click(screen.getByRole('button', { name: button }));
    await expect(promise).resolves.toBe(expected);
    expect(screen.queryByText('Archiver ?')).toBeNull();
  });
});

describe('the alert and the confirmation hold the keyboard', () => {
  /** The names of the controls that the keys reach, one after the other. */
  async function reached(keys: string[]) {
    const names = [];
    for (const key of keys) {
      await userEvent.keyboard(key);
      names.push(document.activeElement?.textContent);
    }
    return names;
  }

  it.each([
    ['the alert', () => showAlert('Le mot de passe est "x"'), 'Information', ['OK', 'OK'], 'OK'],
    ['the confirmation', () => showConfirm('Archiver ?'), 'Confirmation', ['OK', 'Cancel', 'OK'], 'Cancel'],
  ])(
    '%s takes the focus on its safe answer, keeps Tab inside and the page inert, and is described by its message',
    async (_kind, open, name, byTab, byShiftTab) => {
      renderHosts();
      const before = screen.getByRole('button', { name: 'before' });
      before.focus();
      act(() => {
        void open();
      });
      const layer = screen.getByRole('alertdialog', { name });
      const message = within(layer).getByText(/Le mot de passe|Archiver/);
      expect(layer).toHaveAttribute('aria-describedby', message.id);
      expect(layer).toHaveAttribute('aria-modal', 'true');
      // The first button is the safe answer: "OK" alone, or "Cancel".
      expect(document.activeElement).toBe(within(layer).getAllByRole('button')[0]);
      expect(before.closest('[inert]')).not.toBeNull();
      expect(await reached(byTab.map(() => '{Tab}'))).toEqual(byTab);
      expect(await reached(['{Shift>}{Tab}{/Shift}'])).toEqual([byShiftTab]);
    },
  );

  it('Enter answers the alert, and the focus goes back to where it was', async () => {
    renderHosts();
    const before = screen.getByRole('button', { name: 'before' });
    before.focus();
    let promise!: Promise<void>;
    act(() => {
      promise = showAlert('Le mot de passe est "x"');
    });
    await userEvent.keyboard('{Enter}');
    await expect(promise).resolves.toBeUndefined();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(before.closest('[inert]')).toBeNull();
    expect(before).toHaveFocus();
  });

  it('Enter on the first focus answers "Cancel", and the focus is back on the opener before the answer arrives', async () => {
    renderHosts();
    const before = screen.getByRole('button', { name: 'before' });
    before.focus();
    let focusedAtAnswer: Element | null = null;
    let promise!: Promise<boolean>;
    act(() => {
      promise = showConfirm('Archiver ?').then((answer) => {
        focusedAtAnswer = document.activeElement;
        return answer;
      });
    });
    await userEvent.keyboard('{Enter}');
    await expect(promise).resolves.toBe(false);
    expect(focusedAtAnswer).toBe(before);
  });
});

describe('prompt', () => {
  const openPrompt = (message: string, defaultValue?: string) => {
    let promise!: Promise<string | null>;
    act(() => {
      promise = showPrompt(message, defaultValue);
    });
    return promise;
  };

  it.each([
    ['Mot de passe admin', 'password'],
    ['Enter the PASSWORD', 'password'],
    ['Votre MOT DE PASSE, svp', 'password'],
    ['Nom du parcours', 'text'],
    ['Nouveau nom du bateau', 'text'],
  ])('"%s" shows a %s field', (message, type) => {
    renderHosts();
    void openPrompt(message);
    expect(screen.getByRole('dialog', { name: message }).querySelector('input')).toHaveAttribute('type', type);
  });

  it('focuses its input, empty without a default value', () => {
    renderHosts();
    void openPrompt('Nom du parcours');
    const input = screen.getByRole('textbox', { name: 'Nom du parcours' });
    expect(input).toHaveValue('');
    expect(input).toHaveFocus();
  });

  it('starts with the default value and answers it unchanged', async () => {
    renderHosts();
    const promise = openPrompt('Nouveau nom du parcours', 'Boucle nord');
    expect(screen.getByRole('textbox')).toHaveValue('Boucle nord');
    await userEvent.click(screen.getByRole('button', { name: 'Soumettre' }));
    await expect(promise).resolves.toBe('Boucle nord');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('answers the typed text with its blanks on Enter', async () => {
    renderHosts();
    const promise = openPrompt('Nom du parcours');
    await userEvent.type(screen.getByRole('textbox'), '  Seine aval {Enter}');
    await expect(promise).resolves.toBe('  Seine aval ');
  });

  it('answers the empty text, not null, when submitted empty', async () => {
    renderHosts();
    const promise = openPrompt('Nom du parcours');
    await userEvent.click(screen.getByRole('button', { name: 'Soumettre' }));
    await expect(promise).resolves.toBe('');
  });

  it('answers null on "Annuler", even after typing', async () => {
    renderHosts();
    const promise = openPrompt('Nom du parcours');
    await userEvent.type(screen.getByRole('textbox'), 'abc');
    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    await expect(promise).resolves.toBeNull();
  });

  it('a replacing request shows its own default, keeps the input focused, and only it is answered', async () => {
    renderHosts();
    const first = track(openPrompt('Nom du parcours', 'un'));
    await userEvent.type(screen.getByRole('textbox'), ' modifié');
    const input = screen.getByRole('textbox');
    const second = openPrompt('Nouveau nom du bateau', 'deux');
    expect(screen.getByRole('heading', { name: 'Nouveau nom du bateau' })).toBeInTheDocument();
    expect(screen.getByRole('textbox')).toBe(input);
    expect(input).toHaveValue('deux');
    expect(input).toHaveFocus();
    await userEvent.click(screen.getByRole('button', { name: 'Soumettre' }));
    await expect(second).resolves.toBe('deux');
    expect(first.settled).toBe(false);
  });

  it('takes the focus again each time it opens', async () => {
    renderHosts();
    void openPrompt('Nom du parcours');
    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    screen.getByRole('button', { name: 'before' }).focus();
    void openPrompt('Nom du parcours');
    expect(screen.getByRole('textbox')).toHaveFocus();
  });
});

describe('what does not answer', () => {
  it('Escape and presses on the veil leave every dialog open and every promise pending', async () => {
    renderHosts();
    let alert!: Promise<void>;
    let confirm!: Promise<boolean>;
    let prompt!: Promise<string | null>;
    act(() => {
      alert = showAlert('Alerte');
      confirm = showConfirm('Confirmer ?');
      prompt = showPrompt('Nom du parcours');
    });
    const states = [track(alert), track(confirm), track(prompt)];
    await userEvent.keyboard('{Escape}');
    for (const text of ['Alerte', 'Confirmer ?']) {
      await userEvent.click(screen.getByText(text).parentElement!.parentElement!);
    }
    await userEvent.click(screen.getByRole('dialog'));
    await flush();
    expect(states.map((s) => s.settled)).toEqual([false, false, false]);
    expect(screen.getByText('Alerte')).toBeInTheDocument();
    expect(screen.getByText('Confirmer ?')).toBeInTheDocument();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });

  it('a confirmation and a prompt open together are answered independently', async () => {
    renderHosts();
    let confirm!: Promise<boolean>;
    let prompt!: Promise<string | null>;
    act(() => {
      confirm = showConfirm('Confirmer ?');
      prompt = showPrompt('Nom du parcours', 'Seine');
    });
    const confirmState = track(confirm);
    await userEvent.click(screen.getByRole('button', { name: 'Soumettre' }));
    await expect(prompt).resolves.toBe('Seine');
    expect(confirmState.settled).toBe(false);
    expect(screen.getByText('Confirmer ?')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'OK' }));
    await expect(confirm).resolves.toBe(true);
  });

  it('stacks the alert above the prompt, and both above the confirmation', () => {
    renderHosts();
    act(() => {
      void showAlert('Alerte');
      void showConfirm('Confirmer ?');
      void showPrompt('Nom');
    });
    const z = (el: Element) => Number(/z-\[(\d+)\]/.exec(el.className)![1]);
    const alertLayer = screen.getByText('Alerte').parentElement!.parentElement!;
    const confirmLayer = screen.getByText('Confirmer ?').parentElement!.parentElement!;
    const promptLayer = screen.getByRole('dialog');
    expect(z(alertLayer)).toBeGreaterThan(z(promptLayer));
    expect(z(promptLayer)).toBeGreaterThan(z(confirmLayer));
  });
});

describe('prompt over an open modal dialog', () => {
  it('takes every key from the focused field, which keeps its value, and gives the focus back on closing', async () => {
    const onOpenChange = vi.fn();
    render(
      <>
        <ControlledDialog open modal onOpenChange={onOpenChange} title="Commencer une sortie">
          <textarea aria-label="Commentaire" />
        </ControlledDialog>
        <PromptModalHost />
      </>,
    );
    const comment = screen.getByLabelText('Commentaire');
    await userEvent.type(comment, 'vent');
    let promise!: Promise<string | null>;
    act(() => {
      promise = showPrompt('Mot de passe admin');
    });
    // The dialog below learns that it is no longer the top layer on its next render.
    await flush();
    const prompt = screen.getByRole('dialog', { name: 'Mot de passe admin' });
    const input = prompt.querySelector('input')!;
    expect(input).toHaveFocus();

    // Escape belongs to the prompt, which ignores it: the dialog below is not asked to close.
    await userEvent.keyboard('{Escape}');
    // Tab goes round the prompt's own controls and never reaches the dialog below.
    const reached = [];
    for (let i = 0; i < 4; i += 1) {
      await userEvent.tab();
      reached.push(document.activeElement?.textContent || document.activeElement?.tagName);
    }
    expect(reached).toEqual(['Annuler', 'Soumettre', 'INPUT', 'Annuler']);
    input.focus();
    await userEvent.keyboard('admin{Enter}');

    await expect(promise).resolves.toBe('admin');
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(comment).toHaveValue('vent');
    await waitFor(() => expect(comment).toHaveFocus());
  });
});
