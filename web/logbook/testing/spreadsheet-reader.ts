// Test-only reader of .ods and .xlsx packages: unzips with fflate and walks the XML with DOMParser,
// independently of the writers, so a test sees what a spreadsheet program would see.
import { strFromU8, unzipSync } from 'fflate';

export type ReadCell =
  | { type: 'string'; text: string }
  | { type: 'date'; value: string; shown: string; style: string | null }
  | { type: 'number'; value: number; format: number | null }
  | null;

interface ReadSheet {
  name: string;
  rows: ReadCell[][];
}

const ODS = {
  office: 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
  table: 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
  text: 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
  style: 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
  number: 'urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0',
};
const XLSX_MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';

function parseXml(bytes: Uint8Array | undefined, name: string): Document {
  if (!bytes) throw new Error(`missing ${name}`);
  const doc = new DOMParser().parseFromString(strFromU8(bytes), 'application/xml');
  if (doc.getElementsByTagName('parsererror').length > 0) throw new Error(`${name} is not well-formed XML`);
  return doc;
}

/** The raw zip entries in stored order, with their compression method, for package checks. */
export function zipEntries(bytes: Uint8Array): Array<{ name: string; method: number; extraLength: number }> {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const entries = [];
  let at = 0;
  while (view.getUint32(at, true) === 0x04034b50) {
    const method = view.getUint16(at + 8, true);
    const compressed = view.getUint32(at + 18, true);
    const nameLength = view.getUint16(at + 26, true);
    const extraLength = view.getUint16(at + 28, true);
    const name = strFromU8(bytes.subarray(at + 30, at + 30 + nameLength));
    entries.push({ name, method, extraLength });
    at += 30 + nameLength + extraLength + compressed;
  }
  return entries;
}

function odsParagraphText(p: Element): string {
  let out = '';
  for (const node of Array.from(p.childNodes)) {
    if (node.nodeType === 3) out += node.nodeValue;
    else if (node instanceof Element && node.namespaceURI === ODS.text) {
      if (node.localName === 's') out += ' '.repeat(Number(node.getAttributeNS(ODS.text, 'c') ?? 1));
      else if (node.localName === 'tab') out += '\t';
      else if (node.localName === 'line-break') out += '\n';
      else out += odsParagraphText(node);
    }
  }
  return out;
}

export function readOds(bytes: Uint8Array): ReadSheet & { mimetype: string; dateStyles: Record<string, string> } {
  const files = unzipSync(bytes);
  const mimetype = strFromU8(files.mimetype);
  const content = parseXml(files['content.xml'], 'content.xml');
  parseXml(files['META-INF/manifest.xml'], 'manifest.xml');
  // Data styles as a pattern such as "month/day/year(short)".
  const dataStyles: Record<string, string> = {};
  for (const ds of Array.from(content.getElementsByTagNameNS(ODS.number, 'date-style'))) {
    const pattern = Array.from(ds.children)
      .map((c) =>
        c.localName === 'text' ? c.textContent : `${c.localName}(${c.getAttributeNS(ODS.number, 'style') ?? 'short'})`,
      )
      .join('');
    dataStyles[ds.getAttributeNS(ODS.style, 'name')!] = pattern;
  }
  const dateStyles: Record<string, string> = {};
  for (const st of Array.from(content.getElementsByTagNameNS(ODS.style, 'style'))) {
    const data = st.getAttributeNS(ODS.style, 'data-style-name');
    if (data) dateStyles[st.getAttributeNS(ODS.style, 'name')!] = dataStyles[data];
  }
  const table = content.getElementsByTagNameNS(ODS.table, 'table')[0];
  const rows = Array.from(table.getElementsByTagNameNS(ODS.table, 'table-row')).map((tr) =>
    Array.from(tr.getElementsByTagNameNS(ODS.table, 'table-cell')).flatMap((tc) => {
      const times = Number(tc.getAttributeNS(ODS.table, 'number-columns-repeated') ?? 1);
      return Array.from({ length: times }, () => odsCell(tc));
    }),
  );
  return { name: table.getAttributeNS(ODS.table, 'name')!, rows, mimetype, dateStyles };
}

function odsCell(tc: Element): ReadCell {
  const type = tc.getAttributeNS(ODS.office, 'value-type');
  const paragraphs = Array.from(tc.getElementsByTagNameNS(ODS.text, 'p')).map(odsParagraphText);
  if (type === 'string') return { type: 'string', text: paragraphs.join('\n') };
  if (type === 'date') {
    const style = tc.getAttributeNS(ODS.table, 'style-name');
    return { type: 'date', value: tc.getAttributeNS(ODS.office, 'date-value')!, shown: paragraphs.join(''), style };
  }
  return null;
}

const columnIndex = (ref: string) =>
  [...ref.replace(/\d+$/, '')].reduce((n, ch) => n * 26 + ch.charCodeAt(0) - 64, 0) - 1;

const unescapeOoxml = (text: string) =>
  text.replace(/_x([0-9A-Fa-f]{4})_/g, (_, hex: string) => String.fromCharCode(parseInt(hex, 16)));

export function readXlsx(bytes: Uint8Array): ReadSheet {
  const files = unzipSync(bytes);
  parseXml(files['[Content_Types].xml'], '[Content_Types].xml');
  const workbook = parseXml(files['xl/workbook.xml'], 'workbook.xml');
  const styles = parseXml(files['xl/styles.xml'], 'styles.xml');
  const shared = files['xl/sharedStrings.xml']
    ? Array.from(
        parseXml(files['xl/sharedStrings.xml'], 'sharedStrings.xml').getElementsByTagNameNS(XLSX_MAIN, 'si'),
      ).map((si) =>
        unescapeOoxml(
          Array.from(si.getElementsByTagNameNS(XLSX_MAIN, 't'))
            .map((t) => t.textContent)
            .join(''),
        ),
      )
    : [];
  const xfs = Array.from(
    styles.getElementsByTagNameNS(XLSX_MAIN, 'cellXfs')[0].getElementsByTagNameNS(XLSX_MAIN, 'xf'),
  );
  const sheet = parseXml(files['xl/worksheets/sheet1.xml'], 'sheet1.xml');
  const rows: ReadCell[][] = [];
  for (const r of Array.from(sheet.getElementsByTagNameNS(XLSX_MAIN, 'row'))) {
    const rowIndex = Number(r.getAttribute('r')) - 1;
    const cells: ReadCell[] = [];
    for (const c of Array.from(r.getElementsByTagNameNS(XLSX_MAIN, 'c'))) {
      const col = columnIndex(c.getAttribute('r')!);
      while (cells.length < col) cells.push(null);
      const v = c.getElementsByTagNameNS(XLSX_MAIN, 'v')[0]?.textContent ?? '';
      const t = c.getAttribute('t');
      if (t === 's') cells.push({ type: 'string', text: shared[Number(v)] });
      else if (t === 'inlineStr') cells.push({ type: 'string', text: c.textContent ?? '' });
      else {
        const s = c.getAttribute('s');
        const format = s === null ? null : Number(xfs[Number(s)].getAttribute('numFmtId'));
        cells.push({ type: 'number', value: Number(v), format });
      }
    }
    rows[rowIndex] = cells;
  }
  const name = workbook.getElementsByTagNameNS(XLSX_MAIN, 'sheet')[0].getAttribute('name')!;
  return { name, rows };
}

/** A serial day number as the local wall-clock text it stands for (YYYY-MM-DDTHH:mm). */
export function serialToLocalText(serial: number): string {
  const d = new Date(Date.UTC(1899, 11, 30) + Math.round(serial * 86_400_000));
  return d.toISOString().slice(0, 16);
}
