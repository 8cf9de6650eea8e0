import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { Button } from './button';
import { ConfirmDialog } from './confirm-dialog';

function Harness({ onConfirm }: { onConfirm: () => void }) {
  const [isOpen, setOpen] = useState(true);
  return (
    <>
      <button type="button">dehors</button>
      <ConfirmDialog
        title="Supprimer ?"
        description="Cette action est définitive."
        isOpen={isOpen}
        cancelElement={
          <Button type="button" variant="outlined" onClick={() => setOpen(false)}>
            Annuler
          </Button>
        }
        confirmElement={
          <Button
            type="button"
            color="danger"
            onClick={() => {
              onConfirm();
              setOpen(false);
            }}
          >
            Supprimer
          </Button>
        }
      />
    </>
  );
}

describe('ConfirmDialog', () => {
  it('shows title and description, and puts the focus on the cancel element', () => {
    render(<Harness onConfirm={() => {}} />);
    const dialog = screen.getByRole('alertdialog', { name: 'Supprimer ?' });
    expect(dialog).toHaveAccessibleDescription('Cette action est définitive.');
    expect(screen.getByRole('button', { name: 'Annuler' })).toHaveFocus();
    // The given elements are the controls themselves, with their own look.
    expect(screen.getByRole('button', { name: 'Supprimer' })).toHaveClass('bg-error-600');
  });

  it('stays open on Escape and on a press on its overlay', async () => {
    render(<Harness onConfirm={() => {}} />);
    await userEvent.keyboard('{Escape}');
    const overlay = document.querySelector('.bg-black\\/80')!;
    expect(overlay).not.toBeNull();
    await userEvent.pointer({ keys: '[MouseLeft]', target: overlay });
    expect(screen.getByRole('alertdialog')).toBeInTheDocument();
  });

  it('keeps the focus inside', async () => {
    render(<Harness onConfirm={() => {}} />);
    await userEvent.tab();
    await userEvent.tab();
    await userEvent.tab();
    expect(screen.getByRole('alertdialog')).toContainElement(document.activeElement as HTMLElement);
  });

  it.each([
    ['Annuler', 0],
    ['Supprimer', 1],
  ])('closes when the caller sets isOpen to false from "%s"', async (name, confirmations) => {
    const onConfirm = vi.fn();
    render(<Harness onConfirm={onConfirm} />);
    await userEvent.click(screen.getByRole('button', { name }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(onConfirm).toHaveBeenCalledTimes(confirmations);
  });

  it('renders nothing while closed', () => {
    render(
      <ConfirmDialog
        title="t"
        description="d"
        isOpen={false}
        cancelElement={<Button type="button">a</Button>}
        confirmElement={<Button type="button">b</Button>}
      />,
    );
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });
});
