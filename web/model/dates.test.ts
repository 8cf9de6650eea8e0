import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  addMinutes,
  addMonths,
  localReadings,
  formatDateTimeFr,
  formatTimeFr,
  isAfter,
  isToday,
  isTomorrow,
  isValidDateText,
  nowAsLocalDateTimeString,
  parseDateText,
  readEndAfter,
  toIsoString,
  toLocalDateString,
  toLocalDateTimeString,
} from './dates';

afterEach(() => vi.useRealTimers());

describe('reading date texts (Europe/Paris)', () => {
  it.each([
    ['2024-03-07', '2024-03-07T00:00:00.000Z'],
    ['2024-03-07T09:05', '2024-03-07T08:05:00.000Z'],
    ['2024-07-07T09:05', '2024-07-07T07:05:00.000Z'],
    ['2024-03-07T09:05:30.5', '2024-03-07T08:05:30.500Z'],
    ['2024-03-07 09:05', '2024-03-07T08:05:00.000Z'],
    ['2024-03-07T08:05:00.000Z', '2024-03-07T08:05:00.000Z'],
    ['2024-03-07T09:05:00+01:00', '2024-03-07T08:05:00.000Z'],
    ['2024-03-07T03:05-05:00', '2024-03-07T08:05:00.000Z'],
    ['2024-02-29', '2024-02-29T00:00:00.000Z'],
  ])('%s is %s', (text, iso) => expect(parseDateText(text).toISOString()).toBe(iso));

  // Month lengths follow Date.UTC, which reads the years 0 to 99 as 1900 to 1999; a date alone of those years too.
  it.each([
    ['0000-02-29T10:00:00Z', null],
    ['0000-02-28T10:00:00Z', '0000-02-28T10:00:00.000Z'],
    ['0024-02-29T10:00:00.000Z', '0024-02-29T10:00:00.000Z'],
    ['0099-12-31T23:59:59.999Z', '0099-12-31T23:59:59.999Z'],
    ['0100-02-29T00:00Z', null],
    ['0100-03-01T00:30+01:00', '0100-02-28T23:30:00.000Z'],
    ['1900-02-29T12:00Z', null],
    ['2000-02-29T12:00Z', '2000-02-29T12:00:00.000Z'],
    ['2023-02-29T12:00Z', null],
    ['2024-02-29T23:30-01:30', '2024-03-01T01:00:00.000Z'],
    ['2024-12-31T23:59:59.9999Z', '2024-12-31T23:59:59.999Z'],
    ['0050-06-15', '1950-06-15T00:00:00.000Z'],
    ['0050-06-15T10:00', '0050-06-15T09:50:39.000Z'],
    ['0000-02-29', null],
    ['1900-02-29', null],
    ['0004-02-29', '1904-02-29T00:00:00.000Z'],
    // The form toISOString writes, which has a reader of its own, and its near misses.
    ['2024-02-29T23:59:59.999Z', '2024-02-29T23:59:59.999Z'],
    ['2023-02-29T12:00:00.000Z', null],
    ['2024-04-31T12:00:00.000Z', null],
    ['2024-13-07T08:05:00.000Z', null],
    ['2024-03-07T24:00:00.000Z', null],
    ['2024-03-07T08:60:00.000Z', null],
    ['2024-03-07T08:05:60.000Z', null],
    ['2024-03-07T08:05:00,000Z', null],
    ['2024-03-07T08:05:0a.000Z', null],
    ['2024-03-07t08:05:00.000z', '2024-03-07T08:05:00.000Z'],
    [' 2024-03-07T08:05:00.000Z', '2024-03-07T08:05:00.000Z'],
    ['2024-03-07T08:05:00.000+01', '2024-03-07T07:05:00.000Z'],
  ])('far years and month ends: %s is %s', (text, iso) => {
    const date = parseDateText(text);
    expect(Number.isNaN(date.getTime()) ? null : date.toISOString()).toBe(iso);
  });

  it.each([
    '',
    'abc',
    '2024-02-30',
    '2023-02-29',
    '2024-13-01',
    '2024-04-31',
    '2024-03-07T25:00',
    '2024-03-07T09:60',
    '07/03/2024',
    '2024-3-7',
    '2024-03-07T09',
  ])('%j is no date', (text) => {
    expect(isValidDateText(text)).toBe(false);
    expect(Number.isNaN(parseDateText(text).getTime())).toBe(true);
  });
});

describe('writing dates (Europe/Paris)', () => {
  it('drops seconds without rounding and pads every field but the year', () => {
    const d = new Date(2024, 2, 7, 9, 5, 59, 999);
    expect(toLocalDateTimeString(d)).toBe('2024-03-07T09:05');
    expect(toLocalDateString(d)).toBe('2024-03-07');
    expect(toLocalDateTimeString(new Date(2024, 0, 1, 0, 0))).toBe('2024-01-01T00:00');
  });

  it('reads back a LocalDateTimeText as the local time it was made from', () => {
    expect(toLocalDateTimeString('2024-03-07T09:05')).toBe('2024-03-07T09:05');
    expect(toIsoString('2024-03-07T09:05')).toBe('2024-03-07T08:05:00.000Z');
    expect(toIsoString(toIsoString('2024-10-27T02:30'))).toHaveLength(24);
  });

  it('formats for French screens', () => {
    expect(formatDateTimeFr('2024-03-07T08:05:00.000Z')).toBe('07/03/2024 09:05');
    expect(formatTimeFr('2024-03-07T20:05:00.000Z')).toBe('21:05');
  });

  it('writes the clock reading of now', () => {
    vi.useFakeTimers({ now: new Date('2024-03-07T08:05:42.000Z'), toFake: ['Date'] });
    expect(nowAsLocalDateTimeString()).toBe('2024-03-07T09:05');
  });
});

describe('calendar helpers (Europe/Paris)', () => {
  it.each([
    [new Date(2025, 2, 31, 10), -1, new Date(2025, 2, 3, 10)],
    [new Date(2024, 2, 31, 10), -1, new Date(2024, 2, 2, 10)],
    [new Date(2024, 0, 31), 1, new Date(2024, 2, 2)],
    [new Date(2024, 11, 15), 2, new Date(2025, 1, 15)],
  ])('addMonths(%s, %i) is %s', (date, n, expected) => {
    const copy = new Date(date);
    expect(addMonths(date, n)).toEqual(expected);
    expect(date).toEqual(copy);
  });

  it('adds minutes as milliseconds, so a DST change moves the clock by more', () => {
    const before = new Date('2024-03-31T00:30:00.000Z');
    expect(formatTimeFr(before)).toBe('01:30');
    expect(formatTimeFr(addMinutes(before, 60))).toBe('03:30');
  });

  it('isAfter is strict', () => {
    expect(isAfter('2024-03-07T09:05', '2024-03-07T08:05:00.000Z')).toBe(false);
    expect(isAfter('2024-03-07T09:06', '2024-03-07T08:05:00.000Z')).toBe(true);
  });

  it('isToday and isTomorrow roll over a year end in local time', () => {
    vi.useFakeTimers({ now: new Date(2024, 11, 31, 23, 30), toFake: ['Date'] });
    expect(isToday(new Date(2024, 11, 31, 0, 1))).toBe(true);
    expect(isTomorrow(new Date(2025, 0, 1, 8))).toBe(true);
    expect(isTomorrow(new Date(2024, 11, 31, 8))).toBe(false);
    expect(isToday('2024-12-31T23:10:00.000Z')).toBe(false);
  });
});

describe('in America/New_York', () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'America/New_York';
  });
  afterAll(() => {
    process.env.TZ = zone;
  });

  it('puts a date alone at midnight UTC, which is the evening before locally', () => {
    expect(new Date().getTimezoneOffset()).toBeGreaterThan(0);
    expect(toLocalDateTimeString('2024-01-01')).toBe('2023-12-31T19:00');
    expect(toLocalDateString('2024-01-01')).toBe('2023-12-31');
  });

  it('reads local texts in New York time, across its own DST dates', () => {
    expect(toIsoString('2024-03-07T09:05')).toBe('2024-03-07T14:05:00.000Z');
    expect(toIsoString('2024-07-07T09:05')).toBe('2024-07-07T13:05:00.000Z');
    expect(formatDateTimeFr('2024-03-07T14:05:00.000Z')).toBe('07/03/2024 09:05');
    expect(formatTimeFr(addMinutes('2024-03-10T01:30', 60))).toBe('03:30');
  });

  it('still refuses dates that do not exist', () => {
    expect(isValidDateText('2024-02-30')).toBe(false);
    expect(isValidDateText('2024-02-29T23:59')).toBe(true);
  });
});

describe('localReadings', () => {
  it.each([
    ['an ordinary time', '2024-03-17T09:05', ['2024-03-17T08:05:00.000Z']],
    ['the hour repeated in autumn', '2024-10-27T02:10', ['2024-10-27T00:10:00.000Z', '2024-10-27T01:10:00.000Z']],
    ['the hour after it', '2024-10-27T03:00', ['2024-10-27T02:00:00.000Z']],
    ['the hour skipped in spring', '2024-03-31T02:30', ['2024-03-31T01:30:00.000Z']],
    ['a text that is no date', '2024-10-27T25:10', []],
  ])('in Paris, %s', (_case, text, instants) => {
    expect(localReadings(text).map((d) => d.toISOString())).toEqual(instants);
  });
});

describe('readEndAfter', () => {
  it.each([
    ['an ordinary end', '2025-10-25T10:30', '2025-10-25T09:00', '2025-10-25T08:30:00.000Z'],
    [
      'an end in the repeated hour after a start in its first pass',
      '2025-10-26T02:10',
      '2025-10-26T02:30',
      '2025-10-26T01:10:00.000Z',
    ],
    [
      'an end in the repeated hour after its start there',
      '2025-10-26T02:40',
      '2025-10-26T02:10',
      '2025-10-26T00:40:00.000Z',
    ],
    ['an end after the skipped hour in spring', '2025-03-30T03:10', '2025-03-30T01:30', '2025-03-30T01:10:00.000Z'],
    [
      'an end before its start with no second reading',
      '2025-06-01T09:00',
      '2025-06-01T10:00',
      '2025-06-01T07:00:00.000Z',
    ],
    ['an end after a start that is no date', '2025-10-26T02:10', 'NOT_FOUND', '2025-10-26T00:10:00.000Z'],
  ])('in Paris, %s', (_case, end, start, instant) => {
    expect(readEndAfter(end, start).toISOString()).toBe(instant);
  });

  it('reads an end that is no date as an invalid date', () => {
    expect(Number.isNaN(readEndAfter('NOT_FOUND', '2025-10-26T02:30').getTime())).toBe(true);
  });
});
