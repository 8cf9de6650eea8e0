// The one button of the screens: three looks, two colours, and a busy state that also disables.
// Plain element underneath, so dialog and popover triggers can take it as their own control.
import type { ComponentProps } from 'react';
import { mergeClassNames } from '@/model/class-names';

type ButtonVariant = 'primary' | 'outlined' | 'text';
type ButtonColor = 'primary' | 'danger';

interface ButtonProps extends Omit<ComponentProps<'button'>, 'color' | 'type'> {
  type?: 'button' | 'submit';
  loading?: boolean;
  variant?: ButtonVariant;
  color?: ButtonColor;
}

const looks: Record<ButtonVariant, Record<ButtonColor, string>> = {
  primary: {
    primary: 'rounded border border-steel-blue-700 bg-steel-blue-700 text-white enabled:hover:bg-steel-blue-800',
    danger: 'rounded border-0 bg-error-600 text-white enabled:hover:bg-error-700',
  },
  outlined: {
    primary:
      'rounded border border-steel-blue-200 bg-steel-blue-50 text-steel-blue-800 enabled:hover:bg-steel-blue-100',
    danger: 'rounded border border-error-600 bg-transparent text-error-600 enabled:hover:bg-error-200',
  },
  text: {
    primary: 'border-0 bg-transparent text-steel-blue-700 hover:underline',
    danger: 'border-0 bg-transparent text-error-600 hover:underline',
  },
};

const stripes: Record<ButtonVariant, Record<ButtonColor, string>> = {
  primary: { primary: 'dashed-transparent', danger: 'dashed-transparent' },
  outlined: { primary: 'dashed-primary', danger: 'dashed-error' },
  text: { primary: '', danger: '' },
};

export function Button({
  children,
  className,
  disabled = false,
  loading = false,
  variant = 'primary',
  color = 'primary',
  ...props
}: ButtonProps) {
  return (
    <button
      {...props}
      disabled={disabled || loading}
      className={mergeClassNames(
        'flex flex-row items-center justify-center px-4 py-2 disabled:cursor-not-allowed disabled:opacity-50',
        looks[variant][color],
        loading && stripes[variant][color],
        className,
      )}
    >
      {children}
    </button>
  );
}
