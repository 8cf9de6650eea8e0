// The export form's values and their validation.
import { z } from 'zod';
import { addMonths, toLocalDateString } from '@/model/dates';
import { dateStringSchema } from '@/model/date-schema';

const exportFileTypes = ['ods', 'xlsx', 'json', 'csv'] as const;
export type ExportFileType = (typeof exportFileTypes)[number];

export const sessionExportSchema = z.object({
  fromDate: dateStringSchema,
  toDate: dateStringSchema,
  fileType: z.enum(exportFileTypes),
});

export type SessionExportValues = z.infer<typeof sessionExportSchema>;

/** One month back to today, as ods. */
export function defaultExportValues(now = new Date()): SessionExportValues {
  return { fromDate: toLocalDateString(addMonths(now, -1)), toDate: toLocalDateString(now), fileType: 'ods' };
}
