// The export's file name and date range, both from the local calendar.
// A date field's text names a local day: it is read field by field, never as UTC midnight.
import { parseDateText, toLocalDateTimeString } from '@/model/dates';

const dayPattern = /^(\d{4})-(\d{2})-(\d{2})/;

/** Local midnight that begins the day a date text names (2024-03-10 -> 10 March 00:00 local). */
export function startOfNamedDay(text: string): Date {
  const m = dayPattern.exec(text.trim());
  if (m) return new Date(+m[1], +m[2] - 1, +m[3]);
  // Another form the date reader accepts: take the local day it falls on.
  const d = parseDateText(text);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate());
}

/** "Vantrel_sessions_" + the local date and time as YYYY-MM-DD-HH-mm + "." + the type. */
export function exportFileName(now: Date, fileType: string): string {
  const stamp = toLocalDateTimeString(now).replace(':', '-').replace('T', '-');
  return `Vantrel_sessions_${stamp}.${fileType}`;
}
