import { describe, expect, it } from 'vitest';
import { dateStringSchema } from './date-schema';

describe('dateStringSchema', () => {
  it.each([
    ['', false],
    ['abcd', false],
    ['2024-02-30', false],
    [undefined, false],
    ['2024-03-07', true],
    ['2024-03-07T09:05', true],
  ])('%j valid: %s', (value, valid) => {
    const result = dateStringSchema.safeParse(value);
    expect(result.success).toBe(valid);
    if (!result.success) expect(result.error.issues[0].message).toBe('Date invalide');
  });
});
