import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { blurBeneath, BLURRED, inertBeneath, LIVE_ABOVE_PAGE } from './beneath-layer';
import { AlertModalHost, ConfirmModalHost, PromptModalHost, showAlert, showConfirm, showPrompt } from './modal-dialogs';
import { Toaster } from './toast';
import { ControlledDialog } from './ui/dialog';

const blurOf = (element: Element | null) => element?.getAttribute(BLURRED) ?? null;

/** A panel with a header, and a body holding a form and the overlay placed over the whole panel. */
function panelFixture() {
  document.body.innerHTML = `
    <main id="page">page</main>
    <section id="panel">
      <header id="header">titre</header>
      <div id="body"><form id="form"></form><div id="overlay"></div></div>
    </section>`;
  const byId = (id: string) => document.getElementById(id)!;
  return { byId, overlay: byId('overlay'), panel: byId('panel') };
}

describe('blurBeneath inside a box', () => {
  it('blurs the rest of the box, its header included, and nothing outside it or of the overlay', () => {
    const { byId, overlay, panel } = panelFixture();
    const undo = blurBeneath(overlay, panel);
    expect(['header', 'form', 'overlay', 'body', 'page'].map((id) => blurOf(byId(id)))).toEqual([
      'on',
      'on',
      null,
      null,
      null,
    ]);
    undo();
    expect([blurOf(byId('header')), blurOf(byId('form'))]).toEqual(['off', 'off']);
  });

  it('keeps an element blurred until the last of two layers over it goes, in either order, and undoes once', () => {
    for (const order of [
      [0, 1],
      [1, 0],
    ]) {
      const { byId, overlay, panel } = panelFixture();
      const undos = [blurBeneath(overlay, panel), blurBeneath(overlay, panel)];
      undos[order[0]]();
      undos[order[0]]();
      expect(blurOf(byId('form'))).toBe('on');
      undos[order[1]]();
      expect(blurOf(byId('form'))).toBe('off');
    }
  });

  it('leaves an inert form of its own alone when the inert layer goes, while the blur still comes and goes', () => {
    const { byId, overlay, panel } = panelFixture();
    byId('form').setAttribute('inert', '');
    const undoInert = inertBeneath(overlay);
    const undoBlur = blurBeneath(overlay, panel);
    undoInert();
    undoBlur();
    expect(byId('form')).toHaveAttribute('inert');
    expect(blurOf(byId('form'))).toBe('off');
  });
});

function Page() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <main data-testid="page">
        <button type="button" onClick={() => setOpen(true)}>
          Ouvrir
        </button>
      </main>
      <Toaster />
      <ControlledDialog open={open} onOpenChange={setOpen} modal title="Commencer une sortie">
        <input aria-label="Commentaire" />
      </ControlledDialog>
      <ConfirmModalHost />
      <PromptModalHost />
      <AlertModalHost />
    </>
  );
}

describe('what the layers blur in the page', () => {
  // The layers' own position, which says what a mount point is: the style sheet is not loaded here.
  beforeEach(() => {
    const style = document.createElement('style');
    style.textContent = '.fixed { position: fixed; }';
    document.head.append(style);
    return () => style.remove();
  });
  const toaster = () => document.querySelector(`[${LIVE_ABOVE_PAGE}]:not([role])`);
  const panel = () => screen.getByRole('dialog', { name: 'Commencer une sortie' });
  const dialogOverlay = () => document.querySelector('[data-dialog-overlay]');

  it('a modal dialog blurs the page, not the toasts; the prompt over it blurs the dialog too; each sharpens as it goes', async () => {
    render(<Page />);
    const page = screen.getByTestId('page');
    expect(blurOf(page)).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    expect([blurOf(page), blurOf(panel()), blurOf(toaster())]).toEqual(['on', null, null]);

    let answer!: Promise<string | null>;
    act(() => {
      answer = showPrompt('Mot de passe admin');
    });
    const prompt = await screen.findByRole('dialog', { name: 'Mot de passe admin' });
    expect([blurOf(page), blurOf(panel()), blurOf(dialogOverlay()), blurOf(prompt), blurOf(toaster())]).toEqual([
      'on',
      'on',
      'on',
      null,
      null,
    ]);

    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    await expect(answer).resolves.toBeNull();
    expect([blurOf(page), blurOf(panel())]).toEqual(['on', 'off']);

    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(blurOf(page)).toBe('off');
  });

  it('sharpens the page as the overlay starts fading out, and blurs it again when the dialog opens meanwhile', async () => {
    render(<Page />);
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    const overlay = dialogOverlay() as HTMLElement;
    const page = screen.getByTestId('page');
    // The overlay's state as the dialog closes and opens again; the engine starts its fade.
    for (const [state, blur] of [
      ['closed', 'off'],
      ['open', 'on'],
    ]) {
      overlay.dataset.state = state;
      overlay.dispatchEvent(new Event('animationstart'));
      expect(blurOf(page)).toBe(blur);
    }
  });

  it.each([
    ['the alert', () => showAlert('Enregistré'), 'OK'],
    ['the confirmation', () => showConfirm('Supprimer ?'), 'Cancel'],
  ])('%s veils the page without blurring it', async (_name, open, close) => {
    render(<Page />);
    act(() => void open());
    await screen.findByRole('alertdialog');
    expect(blurOf(screen.getByTestId('page'))).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: close }));
  });
});
