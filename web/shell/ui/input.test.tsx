import { render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { Input } from './input';
import { Loader } from './loader';

describe('Input', () => {
  it('carries the form style, full width and a small top margin', () => {
    render(<Input aria-label="nom" />);
    expect(screen.getByLabelText('nom')).toHaveClass('input', 'w-full', 'mt-1');
  });

  it('lets the caller\u2019s margin replace its own, and passes type, disabled and the reference on', () => {
    const ref = createRef<HTMLInputElement>();
    render(<Input ref={ref} aria-label="recherche" type="search" disabled className="mt-0 pl-10" />);
    const input = screen.getByLabelText('recherche');
    expect(input).toHaveClass('mt-0', 'pl-10', 'input');
    expect(input).not.toHaveClass('mt-1');
    expect(input).toHaveAttribute('type', 'search');
    expect(input).toBeDisabled();
    expect(ref.current).toBe(input);
  });
});

describe('Loader', () => {
  it('shows "Chargement..." beside the spinner by default', () => {
    render(<Loader />);
    const loader = screen.getByRole('status');
    expect(loader).toHaveTextContent('Chargement...');
    expect(loader.querySelector('svg')).toHaveClass('animate-spin', 'h-5', 'w-5', '-ml-1', 'mr-3');
  });

  it('shows the given text', () => {
    render(<Loader text="Export en cours" />);
    expect(screen.getByRole('status')).toHaveTextContent('Export en cours');
  });
});
