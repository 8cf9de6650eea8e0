// The CSV and JSON texts of an export: exact bytes, no byte-order mark, no final line feed.
// Pure functions over the export rows; writing the file is export-sessions-file.ts.
import type { SessionExportRow } from './session-export-row';

const needsQuoting = /[",\r\n]/;

/** What a spreadsheet's CSV import reads as the start of a formula: such a cell would compute, or link out. */
const formulaStart = /^[=+\-@\t\r]/;

function csvValue(text: string): string {
  // Anyone can type a comment: a leading ' keeps it a text in every spreadsheet.
  const value = formulaStart.test(text) ? `'${text}` : text;
  return needsQuoting.test(value) ? `"${value.replaceAll('"', '""')}"` : value;
}

/** Header of the first row's keys, then one line per row, joined by LF, quoted only where needed, never a formula. */
export function toCsv(rows: readonly SessionExportRow[]): string {
  if (rows.length === 0) return '';
  const keys = Object.keys(rows[0]);
  const lines = [keys.map(csvValue).join(',')];
  for (const row of rows) lines.push(keys.map((k) => csvValue(row[k])).join(','));
  return lines.join('\n');
}

/** An array of objects, two blanks of indentation per level, keys in row order. */
export function toJson(rows: readonly SessionExportRow[]): string {
  return JSON.stringify(rows, null, 2);
}
