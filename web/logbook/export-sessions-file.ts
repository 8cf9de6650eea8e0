// Turns export rows into the chosen file format and writes it to the Downloads folder.
// Spreadsheets get one sheet "Sheet1": the 29 keys as header, then one row per session.
import { matchEnum } from '@/model/match-enum';
import { writeOds } from './ods-writer';
import { sessionExportDateKeys, type SessionExportRow } from './session-export-row';
import { parseLocalDateTime, type Cell, type Sheet } from './spreadsheet';
import { toCsv, toJson } from './text-formats';
import { writeFileToDownloads, writeTextFileToDownloads } from './write-to-downloads';
import { writeXlsx } from './xlsx-writer';

export const exportFileTypes = ['ods', 'xlsx', 'json', 'csv'] as const;
export type ExportFileType = (typeof exportFileTypes)[number];

export interface ExportFileInput {
  data: SessionExportRow[];
  fileName: string;
}

/** The sheet of the rows: texts as text cells (empty ones too), dates as date cells, no date as a blank. */
export function toSheet(data: readonly SessionExportRow[]): Sheet {
  const keys = data.length > 0 ? (Object.keys(data[0]) as Array<keyof SessionExportRow>) : [];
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

export function workbookBytes(data: readonly SessionExportRow[], fileType: 'ods' | 'xlsx'): Uint8Array {
  const sheet = toSheet(data);
  return fileType === 'ods' ? writeOds(sheet) : writeXlsx(sheet);
}

export async function exportWorkbook({ data, fileName, fileType }: ExportFileInput & { fileType: 'ods' | 'xlsx' }) {
  await writeFileToDownloads({ file: workbookBytes(data, fileType), fileName });
}

export async function exportJson({ data, fileName }: ExportFileInput) {
  await writeTextFileToDownloads({ content: toJson(data), fileName });
}

export async function exportCsv({ data, fileName }: ExportFileInput) {
  await writeTextFileToDownloads({ content: toCsv(data), fileName });
}

export function exportSessionsFile({ data, fileName, fileType }: ExportFileInput & { fileType: ExportFileType }) {
  return matchEnum(fileType, {
    ods: () => exportWorkbook({ data, fileName, fileType: 'ods' }),
    xlsx: () => exportWorkbook({ data, fileName, fileType: 'xlsx' }),
    json: () => exportJson({ data, fileName }),
    csv: () => exportCsv({ data, fileName }),
  });
}
