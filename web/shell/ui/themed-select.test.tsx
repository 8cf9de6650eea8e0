import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { ThemedSelect } from './themed-select';

type Option = { value: string; label: string };
const options: Option[] = [
  { value: 'a', label: 'Élodie' },
  { value: 'b', label: 'Bastien' },
  { value: 'c', label: 'Céline' },
];

function Multi() {
  const [value, setValue] = useState<readonly Option[]>([]);
  return (
    <ThemedSelect<Option, true>
      aria-label="Rameurs"
      isMulti
      options={options}
      value={value}
      onChange={setValue}
      placeholder="Choisir..."
      styles={{ control: (base) => ({ ...base, borderColor: 'red' }) }}
    />
  );
}

describe('ThemedSelect', () => {
  it('shows no placeholder even when the caller gives one, and keeps the grey border', () => {
    const { container } = render(<Multi />);
    expect(screen.queryByText('Choisir...')).toBeNull();
    const control = container.querySelector('[class*="control"]') as HTMLElement;
    expect(control.style.borderColor || getComputedStyle(control).borderColor).toMatch(/75,? 85,? 99|#4b5563/i);
  });

  it('filters ignoring case and accents; a chosen option leaves the menu; "No options" when nothing matches', async () => {
    render(<Multi />);
    const input = screen.getByLabelText('Rameurs');
    await userEvent.type(input, 'elo');
    expect(screen.getByText('Élodie')).toBeInTheDocument();
    expect(screen.queryByText('Bastien')).toBeNull();
    await userEvent.keyboard('{Enter}');
    await userEvent.type(input, 'e');
    expect(screen.queryAllByText('Élodie')).toHaveLength(1); // the chip only
    await userEvent.type(input, 'zzz');
    expect(screen.getByText('No options')).toBeInTheDocument();
  });
});
