// Writes an export into the user's Downloads folder through the host's file service.
// The body is the file's raw bytes; the name and the base folder travel in the path/options headers.
import { invoke } from '@/bridge/invoke';
import { optionsHeader, pathHeader } from '@/bridge/protocol';

/** The file service's code for the Downloads folder; paths are relative to it. */
const DOWNLOAD_BASE_DIR = 7;

const fileHeaders = (fileName: string) => ({
  [pathHeader]: encodeURIComponent(fileName),
  [optionsHeader]: JSON.stringify({ baseDir: DOWNLOAD_BASE_DIR }),
});

/** Rejects with the service's error text when the file cannot be written. */
export async function writeFileToDownloads({ file, fileName }: { file: Uint8Array; fileName: string }): Promise<void> {
  await invoke('plugin:fs|write_file', file, { headers: fileHeaders(fileName) });
}

/** The text is sent as UTF-8 without byte-order mark. */
export async function writeTextFileToDownloads({ content, fileName }: { content: string; fileName: string }): Promise<void> {
  await invoke('plugin:fs|write_text_file', new TextEncoder().encode(content), { headers: fileHeaders(fileName) });
}
