// Turns export rows into the chosen file format and writes it to the Downloads folder.
// Spreadsheets get one sheet "Sheet1": the 29 keys as header, then one row per session.
import { matchEnum } from '@/model/match-enum';
import type { ExportFileType } from './session-export-schema';
import type { SessionExportRow } from './session-export-row';
import { workbookBytes } from './session-sheet';
import { toCsv, toJson } from './text-formats';
import { writeFileToDownloads, writeTextFileToDownloads } from './write-to-downloads';

interface ExportFileInput {
  data: SessionExportRow[];
  fileName: string;
}

// Each writer resolves with the name actually written: an earlier export of the same name is never replaced.
export function exportWorkbook({ data, fileName, fileType }: ExportFileInput & { fileType: 'ods' | 'xlsx' }) {
  return writeFileToDownloads({ file: workbookBytes(data, fileType), fileName });
}

export function exportJson({ data, fileName }: ExportFileInput) {
  return writeTextFileToDownloads({ content: toJson(data), fileName });
}

export function exportCsv({ data, fileName }: ExportFileInput) {
  return writeTextFileToDownloads({ content: toCsv(data), fileName });
}

export function exportSessionsFile({
  data,
  fileName,
  fileType,
}: ExportFileInput & { fileType: ExportFileType }): Promise<string> {
  return matchEnum(fileType, {
    ods: () => exportWorkbook({ data, fileName, fileType: 'ods' }),
    xlsx: () => exportWorkbook({ data, fileName, fileType: 'xlsx' }),
    json: () => exportJson({ data, fileName }),
    csv: () => exportCsv({ data, fileName }),
  });
}
