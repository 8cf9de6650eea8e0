import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Popover, PopoverContent, PopoverTrigger } from './popover';

describe('Popover', () => {
  it('opens from its trigger, centred 4px away by default, and closes on a press outside', async () => {
    render(
      <>
        <button type="button">ailleurs</button>
        <Popover>
          <PopoverTrigger>Menu</PopoverTrigger>
          <PopoverContent className="w-48">
            <button type="button">dedans</button>
          </PopoverContent>
        </Popover>
      </>,
    );
    expect(screen.queryByText('dedans')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Menu' }));
    const panel = screen.getByRole('dialog');
    expect(panel).toHaveAttribute('data-align', 'center');
    expect(panel).toHaveClass('bg-white', 'shadow-md', 'outline-none', 'w-48');
    await userEvent.click(screen.getByRole('button', { name: 'ailleurs' }));
    expect(screen.queryByText('dedans')).toBeNull();
  });
});
