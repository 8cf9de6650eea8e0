// The export's file name and date range, both from the local calendar.
// A date field's text names a local day: it is read field by field, never as UTC midnight.
import { readDateTextFields, toLocalDateTimeString } from '@/model/dates';

/** Local midnight that begins the day a date text names (2024-03-10 -> 10 March 00:00 local); invalid otherwise. */
export function startOfNamedDay(text: string): Date {
  const fields = readDateTextFields(text);
  return fields ? new Date(fields.year, fields.month - 1, fields.day) : new Date(NaN);
}

/** "Vantrel_sessions_" + the local date and time as YYYY-MM-DD-HH-mm + "." + the type. */
export function exportFileName(now: Date, fileType: string): string {
  const stamp = toLocalDateTimeString(now).replace(':', '-').replace('T', '-');
  return `Vantrel_sessions_${stamp}.${fileType}`;
}
