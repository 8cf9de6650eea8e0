// Writes an export into the user's Downloads folder through the host's file service, never over an earlier file.
// The body is the file's raw bytes; the name and the base folder travel in the path/options headers.
import { invoke } from '@/bridge/invoke';
import { optionsHeader, pathHeader } from '@/bridge/protocol';
import { getErrorMessage } from '@/model/errors';

/** The file service's code for the Downloads folder; paths are relative to it. */
const DOWNLOAD_BASE_DIR = 7;

/** createNew: the host opens with O_EXCL and refuses a name that is taken (EEXIST). */
export const writeOptions = { baseDir: DOWNLOAD_BASE_DIR, createNew: true } as const;

/** Names tried after the first: "name (2).ext", "name (3).ext"... up to this one. */
export const MAX_NAME_NUMBER = 999;

const nameTakenMark = '(os error 17)';

/** The failure's own text as the system gave it: the host puts it after "with error: ". */
const systemDetail = (failure: unknown) => {
  const text = getErrorMessage(failure);
  const at = text.lastIndexOf('with error: ');
  return at === -1 ? text : text.slice(at + 'with error: '.length);
};

/** A write the host refused or could not finish, told in French with the system's detail after it. */
export class DownloadWriteError extends Error {
  constructor(readonly failure: unknown) {
    super(`le fichier n'a pas pu être écrit dans Téléchargements : ${systemDetail(failure)}`);
    this.name = 'DownloadWriteError';
  }
}

/** "Vantrel_sessions_2024-03-17-09-05.csv" with number 2 gives "Vantrel_sessions_2024-03-17-09-05 (2).csv". */
export function numberedName(fileName: string, number: number): string {
  if (number < 2) return fileName;
  const dot = fileName.lastIndexOf('.');
  return dot <= 0 ? `${fileName} (${number})` : `${fileName.slice(0, dot)} (${number})${fileName.slice(dot)}`;
}

/** Sends the write under the name, then the next free numbered name while the host answers that it is taken. */
async function writeUnderFreeName(command: string, body: Uint8Array, fileName: string): Promise<string> {
  for (let number = 1; number <= MAX_NAME_NUMBER; number++) {
    const name = numberedName(fileName, number);
    try {
      await invoke(command, body, {
        headers: { [pathHeader]: encodeURIComponent(name), [optionsHeader]: JSON.stringify(writeOptions) },
      });
      return name;
    } catch (failure) {
      if (!getErrorMessage(failure).includes(nameTakenMark) || number === MAX_NAME_NUMBER)
        throw new DownloadWriteError(failure);
    }
  }
  throw new DownloadWriteError('no free name');
}

/** Resolves with the name written; rejects with a DownloadWriteError when the file cannot be written. */
export function writeFileToDownloads({ file, fileName }: { file: Uint8Array; fileName: string }): Promise<string> {
  return writeUnderFreeName('plugin:fs|write_file', file, fileName);
}

/** The text is sent as UTF-8 without byte-order mark. Resolves with the name written. */
export function writeTextFileToDownloads({
  content,
  fileName,
}: {
  content: string;
  fileName: string;
}): Promise<string> {
  return writeUnderFreeName('plugin:fs|write_text_file', new TextEncoder().encode(content), fileName);
}
