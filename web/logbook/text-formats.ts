// The CSV and JSON texts of an export: exact bytes, no byte-order mark, no final line feed.
// Pure functions over the export rows; writing the file is export-sessions-file.ts.
import { sessionExportKeys, type SessionExportRow } from './session-export-row';

// Quoted as RFC 4180 quotes a comma: a spreadsheet may split on ";" or a tab too (a French one splits on ";").
const needsQuoting = /[",;\t\r\n]/;

/** What a spreadsheet's CSV import reads as the start of a formula: such a cell would compute, or link out. */
const formulaStart = /^[=+\-@\t\r]/;

/**
 * The pieces of a value where an import may start a cell: after a line break, a ";" or a tab, each kept with its
 * piece. An import split at ";" alone does not see our quotes, which open a cell only at its start.
 */
const cellPieces = (text: string) => text.split(/(?<=[\n;\t]|\r(?!\n))/);

function csvValue(text: string): string {
  // Anyone can type a comment: a leading ' keeps each piece of it a text in every spreadsheet.
  const value = cellPieces(text)
    .map((piece) => (formulaStart.test(piece) ? `'${piece}` : piece))
    .join('');
  return needsQuoting.test(value) ? `"${value.replaceAll('"', '""')}"` : value;
}

/** Header of the keys, then one line per row, joined by LF, quoted only where needed, never a formula. */
export function toCsv(rows: readonly SessionExportRow[]): string {
  if (rows.length === 0) return '';
  const lines = [sessionExportKeys.map(csvValue).join(',')];
  for (const row of rows) lines.push(sessionExportKeys.map((k) => csvValue(row[k])).join(','));
  return lines.join('\n');
}

/** An array of objects, two blanks of indentation per level, keys in the order of the export's keys. */
export function toJson(rows: readonly SessionExportRow[]): string {
  return JSON.stringify(rows, [...sessionExportKeys], 2);
}
