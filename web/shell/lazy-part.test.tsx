import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from './error-boundary';
import { lazyPart, preloadOnFirstUse } from './lazy-part';

const Dialog = ({ isOpen, title }: { isOpen: boolean; title: string }) => (isOpen ? <h2>{title}</h2> : null);

/** A load that the test settles by hand. */
function deferredLoad() {
  const calls: ((part: typeof Dialog) => void)[] = [];
  const load = vi.fn(() => new Promise<typeof Dialog>((resolve) => calls.push(resolve)));
  return { load, calls };
}

describe('lazyPart, for a part only needed while in use', () => {
  it('loads nothing while drawn unused, then loads at the first use and draws with the props of the moment', async () => {
    const { load, calls } = deferredLoad();
    const Part = lazyPart(load, { isUsed: (props) => props.isOpen });
    const { rerender } = render(<Part isOpen={false} title="first" />);
    expect(load).not.toHaveBeenCalled();
    rerender(<Part isOpen title="second" />);
    expect(load).toHaveBeenCalledTimes(1);
    calls[0](Dialog);
    expect(await screen.findByRole('heading', { name: 'second' })).toBeInTheDocument();
    rerender(<Part isOpen={false} title="second" />);
    expect(screen.queryByRole('heading')).toBeNull();
  });

  it('draws at its first use without waiting once loaded at the first sign of use, and a failed preload waits for that use', async () => {
    const { load, calls } = deferredLoad();
    const Part = lazyPart(load, { isUsed: (props) => props.isOpen });
    const failing = { preload: vi.fn(() => Promise.reject(new Error('no such script'))) };
    const { rerender } = render(<Part isOpen={false} title="shown" />);
    const stop = preloadOnFirstUse([Part, failing]);
    fireEvent.keyDown(document.body, { key: 'Tab' });
    await waitFor(() => expect(load).toHaveBeenCalledTimes(1));
    expect(failing.preload).toHaveBeenCalledTimes(1);
    calls[0](Dialog);
    await Part.preload();
    rerender(<Part isOpen title="shown" />);
    expect(screen.getByRole('heading', { name: 'shown' })).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
    stop();
  });

  it('shows its error boundary when the load fails at the first sign of use and again as it opens', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const load = vi.fn(() => Promise.reject(new Error('no such script')));
    const Part = lazyPart(load, { isUsed: (props: { isOpen: boolean }) => props.isOpen });
    const page = (isOpen: boolean) => (
      <ErrorBoundary backLabel="Retour au Boathouse" back={() => {}}>
        <button type="button">Skiff</button>
        <Part isOpen={isOpen} />
      </ErrorBoundary>
    );
    const { rerender } = render(page(false));
    const stop = preloadOnFirstUse([Part]);
    await userEvent.click(screen.getByRole('button', { name: 'Skiff' }));
    await waitFor(() => expect(load).toHaveBeenCalledTimes(1));
    rerender(page(true));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      "Une erreur est survenue : cet écran n'a pas pu s'afficher.",
    );
    expect(load).toHaveBeenCalledTimes(2);
    stop();
  });
});

describe('preloadOnFirstUse', () => {
  function setUp() {
    render(
      <>
        <p>Note du coach</p>
        <ul data-testid="near">
          <li>
            <button type="button">Skiff</button>
          </li>
        </ul>
      </>,
    );
    const part = { preload: vi.fn(() => Promise.resolve()) };
    const stop = preloadOnFirstUse([part], screen.getByTestId('near'));
    return { part, stop };
  }
  const card = () => screen.getByRole('button', { name: 'Skiff' });
  const elsewhere = () => screen.getByText('Note du coach');

  it.each([
    ['a touch anywhere', () => fireEvent.touchStart(elsewhere())],
    ['a pointer pressed anywhere', () => fireEvent.pointerDown(elsewhere())],
    ['a key anywhere', () => fireEvent.keyDown(document.body, { key: 'Tab' })],
    ['the pointer onto a boat card', () => fireEvent.pointerOver(card())],
    ['the focus onto a boat card', () => card().focus()],
  ])('loads once at the first sign of use: %s', (_, act) => {
    const { part, stop } = setUp();
    expect(part.preload).not.toHaveBeenCalled();
    act();
    expect(part.preload).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(document.body, { key: 'Enter' });
    fireEvent.pointerDown(card());
    expect(part.preload).toHaveBeenCalledTimes(1);
    stop();
  });

  it('loads nothing for the pointer passing elsewhere, nor once stopped', () => {
    const { part, stop } = setUp();
    fireEvent.pointerOver(elsewhere());
    fireEvent.focusIn(elsewhere());
    expect(part.preload).not.toHaveBeenCalled();
    stop();
    fireEvent.pointerDown(card());
    fireEvent.keyDown(document.body, { key: 'Tab' });
    card().focus();
    expect(part.preload).not.toHaveBeenCalled();
  });

  it('still hears a press whose handler stops it', () => {
    render(
      <button type="button" onPointerDown={(event) => event.stopPropagation()}>
        Fermer
      </button>,
    );
    const part = { preload: vi.fn(() => Promise.resolve()) };
    const stop = preloadOnFirstUse([part]);
    fireEvent.pointerDown(screen.getByRole('button', { name: 'Fermer' }));
    expect(part.preload).toHaveBeenCalledTimes(1);
    stop();
  });
});
