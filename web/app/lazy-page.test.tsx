import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from '@/shell/error-boundary';
import { lazyPage } from './lazy-page';

const Shown = () => <h1>the page</h1>;

/** A load that the test settles by hand. */
function deferredLoad() {
  const calls: { resolve: (page: typeof Shown) => void; reject: (error: Error) => void }[] = [];
  const load = vi.fn(() => new Promise<typeof Shown>((resolve, reject) => calls.push({ resolve, reject })));
  return { load, calls };
}

describe('lazyPage', () => {
  it('shows the waiting sign until its code is loaded, then the page; once loaded it draws at once', async () => {
    const { load, calls } = deferredLoad();
    const Page = lazyPage(load);
    const first = render(<Page />);
    expect(screen.getByRole('status')).toHaveTextContent('Chargement...');
    calls[0].resolve(Shown);
    expect(await screen.findByRole('heading', { name: 'the page' })).toBeInTheDocument();
    expect(screen.queryByRole('status')).toBeNull();
    first.unmount();

    render(<Page />);
    expect(screen.getByRole('heading', { name: 'the page' })).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('is drawn within the first render once preloaded, and loads once for any number of callers', async () => {
    const { load, calls } = deferredLoad();
    const Page = lazyPage(load);
    const preloads = [Page.preload(), Page.preload()];
    calls[0].resolve(Shown);
    await Promise.all(preloads);
    render(<Page />);
    expect(screen.getByRole('heading', { name: 'the page' })).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('hands a failed load to the error boundary, and loads again when the page is drawn again', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { load, calls } = deferredLoad();
    const Page = lazyPage(load);
    const { rerender } = render(
      <ErrorBoundary key="first" backLabel="Retour au Boathouse" back={() => {}}>
        <Page />
      </ErrorBoundary>,
    );
    calls[0].reject(new Error('no such script'));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      "Une erreur est survenue : cet écran n'a pas pu s'afficher.",
    );
    expect(logged).toHaveBeenCalledWith(
      'Render failure:',
      expect.objectContaining({ message: 'no such script' }),
      expect.anything(),
    );

    rerender(
      <ErrorBoundary key="again" backLabel="Retour au Boathouse" back={() => {}}>
        <Page />
      </ErrorBoundary>,
    );
    expect(load).toHaveBeenCalledTimes(2);
    calls[1].resolve(Shown);
    expect(await screen.findByRole('heading', { name: 'the page' })).toBeInTheDocument();
    logged.mockRestore();
  });
});
