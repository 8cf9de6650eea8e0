import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Button } from './button';

const button = () => screen.getByRole('button');

describe('Button', () => {
  it('is a primary steel-blue button by default, hovered darker only while enabled', () => {
    render(<Button type="button">Valider</Button>);
    expect(button()).toHaveClass('bg-steel-blue-700', 'text-white', 'border-steel-blue-700', 'rounded', 'px-4', 'py-2');
    expect(button()).toHaveClass('enabled:hover:bg-steel-blue-800');
    expect(button()).not.toHaveClass('hover:bg-steel-blue-800');
    expect(button()).toHaveAttribute('type', 'button');
  });

  it.each([
    [
      'outlined',
      'primary',
      ['bg-steel-blue-50', 'text-steel-blue-800', 'border-steel-blue-200', 'enabled:hover:bg-steel-blue-100'],
    ],
    ['text', 'primary', ['bg-transparent', 'text-steel-blue-700', 'hover:underline']],
    ['primary', 'danger', ['bg-error-600', 'text-white', 'border-0', 'enabled:hover:bg-error-700']],
    ['outlined', 'danger', ['bg-transparent', 'text-error-600', 'border-error-600', 'enabled:hover:bg-error-200']],
  ] as const)('%s / %s has its look', (variant, color, classes) => {
    render(
      <Button type="button" variant={variant} color={color}>
        x
      </Button>,
    );
    expect(button()).toHaveClass(...classes);
  });

  it.each([
    ['primary', 'primary', 'dashed-transparent'],
    ['outlined', 'primary', 'dashed-primary'],
    ['primary', 'danger', 'dashed-transparent'],
    ['outlined', 'danger', 'dashed-error'],
  ] as const)(
    'loading %s / %s is disabled, half opaque and striped with %s; clicks do nothing',
    async (variant, color, stripes) => {
      const onClick = vi.fn();
      render(
        <Button type="submit" variant={variant} color={color} loading disabled={false} onClick={onClick}>
          x
        </Button>,
      );
      expect(button()).toBeDisabled();
      expect(button()).toHaveClass(stripes, 'disabled:opacity-50', 'disabled:cursor-not-allowed');
      await userEvent.click(button());
      expect(onClick).not.toHaveBeenCalled();
    },
  );

  it('a loading text button is disabled but shows no stripes', () => {
    render(
      <Button type="button" variant="text" loading>
        x
      </Button>,
    );
    expect(button()).toBeDisabled();
    expect(button().className).not.toMatch(/dashed-/);
  });

  it('a disabled button is not striped', () => {
    render(
      <Button type="button" disabled>
        x
      </Button>,
    );
    expect(button()).toBeDisabled();
    expect(button().className).not.toMatch(/dashed-/);
  });

  it('merges the caller\u2019s classes last, so they replace conflicting ones', () => {
    render(
      <Button type="button" className="px-2 bg-gray-100 w-full">
        x
      </Button>,
    );
    expect(button()).toHaveClass('px-2', 'bg-gray-100', 'w-full', 'flex', 'items-center', 'justify-center');
    expect(button()).not.toHaveClass('px-4', 'bg-steel-blue-700');
  });

  it('passes other props and the click handler on', async () => {
    const onClick = vi.fn();
    render(
      <Button type="button" role="tab" aria-label="Onglet" onClick={onClick}>
        x
      </Button>,
    );
    await userEvent.click(screen.getByRole('tab', { name: 'Onglet' }));
    expect(onClick).toHaveBeenCalledTimes(1);
  });
});
