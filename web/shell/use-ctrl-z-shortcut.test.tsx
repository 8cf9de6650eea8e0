import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useCtrlZShortcut } from './use-ctrl-z-shortcut';

function Probe({ onUndo }: { onUndo: () => void }) {
  useCtrlZShortcut(onUndo);
  return <input aria-label="champ" />;
}

describe('useCtrlZShortcut', () => {
  it.each([
    ['{Control>}z{/Control}', 1],
    ['{Meta>}z{/Meta}', 1],
    ['z', 0],
    ['{Control>}{Shift>}Z{/Shift}{/Control}', 0],
    ['{Control>}y{/Control}', 0],
  ])('%s calls the callback %i time(s)', async (keys, calls) => {
    const onUndo = vi.fn();
    render(<Probe onUndo={onUndo} />);
    await userEvent.keyboard(keys);
    expect(onUndo).toHaveBeenCalledTimes(calls);
  });

  it('also fires while a text field has the focus, and leaves the key its default action', async () => {
    const onUndo = vi.fn();
    render(<Probe onUndo={onUndo} />);
    await userEvent.click(screen.getByLabelText('champ'));
    const event = new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true, cancelable: true });
    screen.getByLabelText('champ').dispatchEvent(event);
    expect(onUndo).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(false);
  });

  it('keeps the callback of the first render and stops once unmounted', async () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender, unmount } = render(<Probe onUndo={first} />);
    rerender(<Probe onUndo={second} />);
    await userEvent.keyboard('{Control>}z{/Control}');
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).not.toHaveBeenCalled();
    unmount();
    await userEvent.keyboard('{Control>}z{/Control}');
    expect(first).toHaveBeenCalledTimes(1);
  });
});
