import { formatDuration } from './format-duration';

describe('formatDuration', () => {
  it.each([
    [0, '0min'],
    [59_999, '0min'],
    [2_700_000, '45min'],
    [3_600_000, '1h 0min'],
    [5_400_000, '1h 30min'],
    [86_400_000, '1j 0h 0min'],
    [90_060_000, '1j 1h 1min'],
    [90_000_000, '1j 1h 0min'],
    [86_460_000, '1j 0h 1min'],
    [(181 / 3) * 60_000, '1h 0min'],
  ])('%d ms reads %s', (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });
});
