import { render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { lazyPart, preloadAfterPaint } from './lazy-part';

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

  it('draws at its first use without waiting once loaded after the paint, and a failed preload waits for that use', async () => {
    const { load, calls } = deferredLoad();
    const Part = lazyPart(load, { isUsed: (props) => props.isOpen });
    const failing = { preload: vi.fn(() => Promise.reject(new Error('no such script'))) };
    const { rerender } = render(<Part isOpen={false} title="shown" />);
    preloadAfterPaint(Part, failing);
    await waitFor(() => expect(load).toHaveBeenCalledTimes(1));
    expect(failing.preload).toHaveBeenCalledTimes(1);
    calls[0](Dialog);
    await Part.preload();
    rerender(<Part isOpen title="shown" />);
    expect(screen.getByRole('heading', { name: 'shown' })).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });
});
