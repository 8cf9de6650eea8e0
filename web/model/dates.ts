// Date texts for storage, display and comparison, read by one explicit parser.
// Engines read non-standard date texts differently (2024-02-30 is a date in some), so we never hand texts to Date.parse.
import type { IsoTimeText, LocalDateTimeText } from './types';

export type DateInput = Date | string | number;

const DATE_TEXT =
  /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}(?::?\d{2})?)?)?$/i;

const monthDays = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** As Date.UTC counts them, which reads the years 0 to 99 as 1900 to 1999. */
function daysInMonth(year: number, month: number): number {
  const y = year <= 99 ? 1900 + year : year;
  const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  return month === 2 && leap ? 29 : monthDays[month - 1];
}

/** The fields a date text writes, checked against the calendar; hours and what follows only when written. */
export interface DateTextFields {
  year: number;
  month: number; // 1..12
  day: number;
  hour?: number;
  minute?: number;
  second?: number;
  ms?: number;
  /** "Z" or an offset such as +02:00; absent for a local time. */
  zone?: string;
}

/**
 * The one reader of date texts: YYYY-MM-DD, then optionally THH:mm, seconds, a fraction and a zone. Null for any
 * other text and for a day or time the calendar does not have (2024-02-30, an hour of 25).
 */
export function readDateTextFields(text: unknown): DateTextFields | null {
  const m = DATE_TEXT.exec(typeof text === 'string' ? text.trim() : '');
  if (!m) return null;
  const [, ys, mos, ds, hs, mis, ss, fs, zone] = m;
  const fields: DateTextFields = { year: Number(ys), month: Number(mos), day: Number(ds) };
  if (fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > daysInMonth(fields.year, fields.month))
    return null;
  if (hs === undefined) return fields;
  fields.hour = Number(hs);
  fields.minute = Number(mis);
  fields.second = ss === undefined ? 0 : Number(ss);
  fields.ms = fs === undefined ? 0 : Number(fs.slice(0, 3).padEnd(3, '0'));
  if (fields.hour > 23 || fields.minute > 59 || fields.second > 59) return null;
  if (zone !== undefined) fields.zone = zone;
  return fields;
}

// toISOString's form, YYYY-MM-DDTHH:mm:ss.sssZ: where each number starts, its digits, the character after it.
const canonicalStarts = [0, 5, 8, 11, 14, 17, 20];
const canonicalLengths = [4, 2, 2, 2, 2, 2, 3];
const canonicalSeparators = [45, 45, 84, 58, 58, 46, 90]; // - - T : : . Z

/**
 * The instant of a text in toISOString's own form from the year 100 on, read digit by digit: the demo's year
 * alone hands the reader 20,000 of them. Undefined for any other text, which the general reader then takes.
 */
function readCanonicalUtc(text: string): number | undefined {
  if (text.length !== 24) return undefined;
  const f = [0, 0, 0, 0, 0, 0, 0];
  for (let field = 0; field < 7; field++) {
    const from = canonicalStarts[field];
    const end = from + canonicalLengths[field];
    if (text.charCodeAt(end) !== canonicalSeparators[field]) return undefined;
    let value = 0;
    for (let at = from; at < end; at++) {
      const digit = text.charCodeAt(at) - 48;
      if (!(digit >= 0 && digit <= 9)) return undefined;
      value = value * 10 + digit;
    }
    f[field] = value;
  }
  if (f[0] < 100 || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > daysInMonth(f[0], f[1])) return undefined;
  if (f[3] > 23 || f[4] > 59 || f[5] > 59) return undefined;
  return Date.UTC(f[0], f[1] - 1, f[2], f[3], f[4], f[5], f[6]);
}

/**
 * Reads a date text: a date alone is midnight UTC; a date and time without zone is local time;
 * with Z or an offset it is that instant. Anything else (2024-02-30, an hour of 25, letters) gives an invalid Date.
 */
export function parseDateText(text: string): Date {
  const canonical = readCanonicalUtc(text);
  if (canonical !== undefined) return new Date(canonical);
  const fields = readDateTextFields(text);
  if (!fields) return new Date(NaN);
  const { year, month, day, hour, minute = 0, second = 0, ms = 0, zone } = fields;
  if (hour === undefined) return new Date(Date.UTC(year, month - 1, day));

  if (zone === undefined) {
    const local = new Date(year, month - 1, day, hour, minute, second, ms);
    if (year < 100) local.setFullYear(year);
    return local;
  }
  let offsetMinutes = 0;
  if (zone.toUpperCase() !== 'Z') {
    const sign = zone[0] === '-' ? -1 : 1;
    const digits = zone.slice(1).replace(':', '');
    const oh = Number(digits.slice(0, 2));
    const om = digits.length > 2 ? Number(digits.slice(2, 4)) : 0;
    if (oh > 23 || om > 59) return new Date(NaN);
    offsetMinutes = sign * (oh * 60 + om);
  }
  // Date.UTC would read the years 0 to 99 as 1900 to 1999.
  let utc = Date.UTC(year, month - 1, day, hour, minute, second, ms);
  if (year <= 99) {
    const exact = new Date(utc);
    exact.setUTCFullYear(year);
    utc = exact.getTime();
  }
  return new Date(utc - offsetMinutes * 60_000);
}

/**
 * Every instant a local date and time text names, earliest first: two in the hour the clocks go back (02:10 in
 * Paris on 27 October 2024 is 00:10 and 01:10 UTC), otherwise the one the parser gives, none for a text that is
 * no date.
 */
export function localReadings(text: string): Date[] {
  const first = parseDateText(text);
  if (Number.isNaN(first.getTime())) return [];
  const wallTime = (d: Date) => [d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes()].join();
  const readings = [first];
  for (const hours of [-3, 3]) {
    const offsetThere = new Date(first.getTime() + hours * 3_600_000).getTimezoneOffset();
    const other = new Date(first.getTime() + (offsetThere - first.getTimezoneOffset()) * 60_000);
    const isAnother = other.getTime() !== first.getTime() && other.getTimezoneOffset() === offsetThere;
    if (isAnother && wallTime(other) === wallTime(first)) readings.push(other);
  }
  return readings.sort((a, b) => a.getTime() - b.getTime());
}

/**
 * The end of a span written as a local date and time, read after its start: its first reading, or, in the hour the
 * clocks go back, when that reading is before the start, its second (02:30 then 02:10 in the repeated hour is 40
 * minutes). With no later reading, or a start that is no date, the first reading; invalid when the text is no date.
 */
export function readEndAfter(end: string, start: DateInput): Date {
  const first = parseDateText(end);
  const from = readDate(start).getTime();
  if (!(first.getTime() < from)) return first;
  return localReadings(end).find((reading) => reading.getTime() >= from) ?? first;
}

export function isValidDateText(text: unknown): boolean {
  return typeof text === 'string' && !Number.isNaN(parseDateText(text).getTime());
}

/** A date, a date text or a time value as a new Date (invalid when the text is not a date). */
export function readDate(d: DateInput): Date {
  if (d instanceof Date) return new Date(d.getTime());
  if (typeof d === 'number') return new Date(d);
  return parseDateText(d);
}

function validDate(d: DateInput): Date {
  const date = readDate(d);
  if (Number.isNaN(date.getTime())) throw new RangeError(`Invalid date: ${String(d)}`);
  return date;
}

/** A whole number with at least two digits: 5 -> 05, 100 -> 100. */
const twoDigits = Array.from({ length: 100 }, (_, n) => String(n).padStart(2, '0'));
export const pad2 = (n: number) => twoDigits[n] ?? String(n).padStart(2, '0');

const localDateText = (date: Date) => `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;

export function toLocalDateString(d: DateInput): string {
  return localDateText(validDate(d));
}

export function toLocalDateTimeString(d: DateInput): LocalDateTimeText {
  const date = validDate(d);
  return `${localDateText(date)}T${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

export function nowAsLocalDateTimeString(): LocalDateTimeText {
  return toLocalDateTimeString(new Date());
}

export function toIsoString(d: DateInput): IsoTimeText {
  return validDate(d).toISOString();
}

/** 07/03/2024 09:05 in local time. */
export function formatDateTimeFr(d: DateInput): string {
  const date = validDate(d);
  return `${pad2(date.getDate())}/${pad2(date.getMonth() + 1)}/${date.getFullYear()} ${formatTimeFr(date)}`;
}

/** 09:05 in local time, 24-hour clock. */
export function formatTimeFr(d: DateInput): string {
  const date = validDate(d);
  return `${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

function sameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

export function isToday(d: DateInput): boolean {
  return sameLocalDay(validDate(d), new Date());
}

export function isTomorrow(d: DateInput): boolean {
  const tomorrow = new Date();
  tomorrow.setDate(tomorrow.getDate() + 1);
  return sameLocalDay(validDate(d), tomorrow);
}

export function addMinutes(date: DateInput, n: number): Date {
  return new Date(validDate(date).getTime() + n * 60_000);
}

/** Calendar months; a day missing in the target month rolls on (31 March - 1 month = 2 or 3 March). */
export function addMonths(date: DateInput, n: number): Date {
  const copy = validDate(date);
  copy.setMonth(copy.getMonth() + n);
  return copy;
}

export function isAfter(a: DateInput, b: DateInput): boolean {
  return validDate(a).getTime() > validDate(b).getTime();
}
