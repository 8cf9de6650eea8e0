import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type ReactNode } from 'react';
import { Button } from './button';
import { ControlledDialog, Dialog, DialogContent, DialogTrigger } from './dialog';

describe('DialogContent in a modal Dialog', () => {
  function renderModal(props: { title?: string; subtitle?: string; className?: string } = {}) {
    const onOpenChange = vi.fn();
    render(
      <Dialog open onOpenChange={onOpenChange}>
        <DialogContent {...props}>
          <p>Corps</p>
        </DialogContent>
      </Dialog>,
    );
    return onOpenChange;
  }

  it('shows "Title" without a title, the body and the close control', () => {
    renderModal();
    expect(screen.getByRole('dialog', { name: 'Title' })).toBeInTheDocument();
    expect(screen.getByText('Corps')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Close' })).toBeInTheDocument();
  });

  it('shows the subtitle as the description', () => {
    renderModal({ title: 'Export', subtitle: 'Choisissez les dates' });
    expect(screen.getByRole('dialog', { name: 'Export' })).toHaveAccessibleDescription('Choisissez les dates');
  });

  it('ignores a press on its overlay, and asks to close on Escape and on the close control', async () => {
    const onOpenChange = renderModal();
    const overlay = document.querySelector('[data-dialog-overlay]')!;
    expect(overlay).not.toBeNull();
    await userEvent.pointer({ keys: '[MouseLeft]', target: overlay });
    expect(onOpenChange).not.toHaveBeenCalled();
    await userEvent.keyboard('{Escape}');
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
    onOpenChange.mockClear();
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
  });

  it('lets a caller\u2019s maximum width replace the panel\u2019s own', () => {
    renderModal({ className: 'max-w-[36rem]' });
    const panel = screen.getByRole('dialog');
    expect(panel).toHaveClass('max-w-[36rem]', 'w-[48rem]', 'dialog-frame', 'overflow-y-auto');
    expect(panel).not.toHaveClass('max-w-[calc(100vw-4rem)]');
  });

  it('without such a class keeps the window limits', () => {
    renderModal();
    expect(screen.getByRole('dialog')).toHaveClass('max-w-[calc(100vw-4rem)]', 'dialog-frame', 'dialog-animation');
  });
});

describe('Dialog with a trigger', () => {
  it('starts closed and opens from the caller\u2019s own button, which is the trigger itself', async () => {
    render(
      <Dialog>
        <DialogTrigger asChild>
          <Button type="button">Ouvrir</Button>
        </DialogTrigger>
        <DialogContent title="Réglages">contenu</DialogContent>
      </Dialog>,
    );
    expect(screen.queryByRole('dialog')).toBeNull();
    const trigger = screen.getByRole('button', { name: 'Ouvrir' });
    expect(trigger.parentElement?.tagName).not.toBe('BUTTON');
    await userEvent.click(trigger);
    expect(screen.getByRole('dialog', { name: 'Réglages' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('ControlledDialog', () => {
  function Harness() {
    const [open, setOpen] = useState(true);
    const [clicks, setClicks] = useState(0);
    return (
      <>
        <button type="button" onClick={() => setClicks((c) => c + 1)}>
          {`derrière ${clicks}`}
        </button>
        <ControlledDialog open={open} onOpenChange={setOpen} title="Sortie">
          <input aria-label="commentaire" />
        </ControlledDialog>
      </>
    );
  }

  it('is not modal by default: no overlay, the page behind stays usable, and a press outside does not close it', async () => {
    render(<Harness />);
    expect(document.querySelector('[data-dialog-overlay]')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'derrière 0' }));
    expect(screen.getByRole('button', { name: 'derrière 1' })).toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: 'Sortie' })).toBeInTheDocument();
  });

  it('closes through its open-change callback on Escape', async () => {
    render(<Harness />);
    await userEvent.click(screen.getByLabelText('commentaire'));
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('is modal when asked', () => {
    render(
      <ControlledDialog open modal title="Départ">
        x
      </ControlledDialog>,
    );
    expect(document.querySelector('[data-dialog-overlay]')).not.toBeNull();
  });
});

describe('the focus of an application dialog', () => {
  function Opened({ body }: { body: ReactNode }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <Button type="button" onClick={() => setOpen(true)}>
          Ouvrir
        </Button>
        <Dialog open={open} onOpenChange={setOpen}>
          <DialogContent title="Réglages">{body}</DialogContent>
        </Dialog>
      </>
    );
  }

  it.each([
    [
      'its first field, past a button before it',
      <>
        <button type="button">Aide</button>
        <textarea aria-label="Phrase" />
      </>,
      'Phrase',
    ],
    ['its first control when it has no field', <button type="button">Voir</button>, 'Voir'],
    ['the panel when its body has no control', <p>Rien</p>, 'Réglages'],
  ])('starts on %s, never on the close control, and goes back to its opener on Escape', async (_case, body, name) => {
    render(<Opened body={body} />);
    const opener = screen.getByRole('button', { name: 'Ouvrir' });
    opener.focus();
    await userEvent.keyboard('{Enter}');
    const dialog = await screen.findByRole('dialog', { name: 'Réglages' });
    const focused = document.activeElement as HTMLElement;
    expect(dialog).toContainElement(focused);
    expect(focused.getAttribute('aria-label') ?? (focused === dialog ? 'Réglages' : focused.textContent)).toBe(name);
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(opener).toHaveFocus());
  });
});
