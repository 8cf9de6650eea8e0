// The export rows as the one sheet of a spreadsheet export: the keys as header, one row per session.
import { writeOds } from './ods-writer';
import { sessionExportDateKeys, sessionExportKeys, type SessionExportRow } from './session-export-row';
import { parseLocalDateTime, type Cell, type Sheet } from './spreadsheet';
import { writeXlsx } from './xlsx-writer';

/** The sheet of the rows: texts as text cells (empty ones too), dates as date cells, no date as a blank. */
export function toSheet(data: readonly SessionExportRow[]): Sheet {
  const keys = data.length > 0 ? sessionExportKeys : [];
  const rows: Cell[][] = [keys.map((k) => ({ text: k }))];
  for (const row of data) {
    rows.push(
      keys.map((k): Cell => {
        const value = row[k];
        if (!sessionExportDateKeys.has(k)) return { text: value };
        const date = parseLocalDateTime(value);
        return date ? { date } : null;
      }),
    );
  }
  return { name: 'Sheet1', rows };
}

/** The .ods or .xlsx bytes of the rows. */
export function workbookBytes(data: readonly SessionExportRow[], fileType: 'ods' | 'xlsx'): Uint8Array {
  const sheet = toSheet(data);
  return fileType === 'ods' ? writeOds(sheet) : writeXlsx(sheet);
}
