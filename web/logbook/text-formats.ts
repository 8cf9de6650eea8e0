// The CSV and JSON texts of an export: exact bytes, no byte-order mark, no final line feed.
// Pure functions over the export rows; writing the file is export-sessions-file.ts.
import type { SessionExportRow } from './session-export-row';

const needsQuoting = /[",\r\n]/;

function csvValue(value: string): string {
  return needsQuoting.test(value) ? `"${value.replaceAll('"', '""')}"` : value;
}

/** Header of the first row's keys, then one line per row, joined by LF, quoted only where needed. */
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
