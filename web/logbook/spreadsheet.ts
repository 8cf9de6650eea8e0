// The one-sheet table that both spreadsheet writers serialise: text cells, local date cells, blanks.
// No file format here; ods-writer.ts and xlsx-writer.ts turn it into a zipped package.
import { readDateTextFields } from '@/model/dates';

/** A local date and time to the minute, read field by field so no time zone can move it. */
export interface LocalDateTime {
  year: number;
  month: number; // 1..12
  day: number;
  hours: number;
  minutes: number;
}

export type Cell = { text: string } | { date: LocalDateTime } | null;

export interface Sheet {
  name: string;
  rows: Cell[][];
}

/** A LocalDateTimeText as its fields; "", a date without time or an unreadable text gives null (an empty cell). */
export function parseLocalDateTime(text: string): LocalDateTime | null {
  const fields = readDateTextFields(text);
  if (!fields || fields.hour === undefined) return null;
  return { year: fields.year, month: fields.month, day: fields.day, hours: fields.hour, minutes: fields.minute ?? 0 };
}

/** Column letters of a 0-based column index: 0 -> A, 28 -> AC. */
export function columnName(index: number): string {
  let name = '';
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) {
    name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  }
  return name;
}

const xmlSpecial = /[&<>"]/;
const xmlSpecialAll = /[&<>"]/g;
const xmlEntities: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

/** Escapes the characters XML gives a meaning to; other text passes unchanged. */
export function escapeXml(text: string): string {
  return xmlSpecial.test(text) ? text.replace(xmlSpecialAll, (c) => xmlEntities[c]) : text;
}

/** Characters XML 1.0 cannot carry at all (C0 controls other than tab, LF, CR; lone surrogates). */
export const xmlForbidden =
  /[\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * Collects a large XML text as UTF-8 bytes in pieces, so that no giant string is ever built
 * (a year or ten of sessions is tens of megabytes of XML).
 */
export class Utf8Sink {
  private bytes = new Uint8Array(1 << 16);
  private length = 0;
  private pending = '';
  private readonly encoder = new TextEncoder();

  write(text: string): void {
    this.pending += text;
    if (this.pending.length >= 1 << 14) this.flush();
  }

  private flush(): void {
    const needed = this.length + this.pending.length * 3;
    if (needed > this.bytes.length) {
      const grown = new Uint8Array(Math.max(needed, this.bytes.length * 2));
      grown.set(this.bytes.subarray(0, this.length));
      this.bytes = grown;
    }
    this.length += this.encoder.encodeInto(this.pending, this.bytes.subarray(this.length)).written;
    this.pending = '';
  }

  /** The bytes written so far; the sink is not to be used afterwards. */
  finish(): Uint8Array {
    this.flush();
    return this.bytes.subarray(0, this.length);
  }
}
