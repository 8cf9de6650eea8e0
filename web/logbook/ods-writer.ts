// An OpenDocument spreadsheet (.ods) of one sheet, written directly as XML and zipped with fflate.
// The package starts with the "mimetype" entry, stored uncompressed, as the format requires.
import { strToU8, zipSync } from 'fflate';
import { pad2 } from '@/model/dates';
import { escapeXml, Utf8Sink, xmlForbidden, type Cell, type LocalDateTime, type Sheet } from './spreadsheet';

const MIMETYPE = 'application/vnd.oasis.opendocument.spreadsheet';
const DATE_STYLE = 'ce1';

const ns =
  'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" ' +
  'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" ' +
  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" ' +
  'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" ' +
  'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" ' +
  'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"';

const manifest =
  '<?xml version="1.0" encoding="UTF-8"?>\n' +
  '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">' +
  `<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="${MIMETYPE}"/>` +
  '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>' +
  '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>' +
  '</manifest:manifest>';

const styles =
  `<?xml version="1.0" encoding="UTF-8"?>\n<office:document-styles ${ns} office:version="1.2">` +
  '<office:styles/></office:document-styles>';

// Month/day/two-digit year: the short date the exports show (m/d/yy).
const automaticStyles =
  '<office:automatic-styles>' +
  '<number:date-style style:name="N14"><number:month/><number:text>/</number:text>' +
  '<number:day/><number:text>/</number:text><number:year/></number:date-style>' +
  `<style:style style:name="${DATE_STYLE}" style:family="table-cell" style:data-style-name="N14"/>` +
  '</office:automatic-styles>';

/** The text of one paragraph, with the spaces and tabs that XML would otherwise collapse kept. */
function paragraphXml(line: string): string {
  const escaped = escapeXml(line);
  if (!/[ \t]/.test(escaped)) return `<text:p>${escaped}</text:p>`;
  const body = escaped
    .replace(/\t/g, '<text:tab/>')
    .replace(/(^ +)|( {2,})/g, (run, leading: string | undefined) => {
      if (leading) return run.length === 1 ? '<text:s/>' : `<text:s text:c="${run.length}"/>`;
      const extra = run.length - 1;
      return extra === 1 ? ' <text:s/>' : ` <text:s text:c="${extra}"/>`;
    })
    .replace(/ $/, '<text:s/>');
  return `<text:p>${body}</text:p>`;
}

function textCellXml(text: string): string {
  const clean = text.replace(xmlForbidden, '').replace(/\r\n?/g, '\n');
  const paragraphs = clean.includes('\n') ? clean.split('\n').map(paragraphXml).join('') : paragraphXml(clean);
  return `<table:table-cell office:value-type="string">${paragraphs}</table:table-cell>`;
}

function dateCellXml(d: LocalDateTime): string {
  // The local wall-clock reading, written with a Z suffix and milliseconds.
  const value = `${d.year}-${pad2(d.month)}-${pad2(d.day)}T${pad2(d.hours)}:${pad2(d.minutes)}:00.000Z`;
  const shown = `${d.month}/${d.day}/${pad2(d.year % 100)}`;
  return (
    `<table:table-cell table:style-name="${DATE_STYLE}" office:value-type="date" ` +
    `office:date-value="${value}"><text:p>${shown}</text:p></table:table-cell>`
  );
}

/** Cell XML by kind; texts repeat a lot (names, empty seats), so their XML is made once each. */
function cellWriter() {
  const texts = new Map<string, string>();
  return (cell: Cell): string => {
    if (cell === null) return '';
    if (!('text' in cell)) return dateCellXml(cell.date);
    let xml = texts.get(cell.text);
    if (xml === undefined) {
      xml = textCellXml(cell.text);
      texts.set(cell.text, xml);
    }
    return xml;
  };
}

const repeated = (xml: string, times: number) =>
  times === 1
    ? xml || '<table:table-cell/>'
    : xml
      ? xml.replace('<table:table-cell', `<table:table-cell table:number-columns-repeated="${times}"`)
      : `<table:table-cell table:number-columns-repeated="${times}"/>`;

/** content.xml as UTF-8 bytes. */
function odsContentXml(sheet: Sheet): Uint8Array {
  const width = sheet.rows.reduce((w, r) => Math.max(w, r.length), 0);
  const cellXml = cellWriter();
  const out = new Utf8Sink();
  out.write(
    `<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content ${ns} office:version="1.2">` +
      automaticStyles +
      `<office:body><office:spreadsheet><table:table table:name="${escapeXml(sheet.name)}">` +
      (width > 0 ? `<table:table-column table:number-columns-repeated="${width}"/>` : '<table:table-column/>'),
  );
  for (const row of sheet.rows) {
    let xml = '<table:table-row>';
    // Equal neighbours (empty seats of a small crew) are written once with a repeat count.
    let previous: string | undefined;
    let times = 0;
    for (const cell of row) {
      const current = cellXml(cell);
      if (current === previous) times++;
      else {
        if (previous !== undefined) xml += repeated(previous, times);
        previous = current;
        times = 1;
      }
    }
    if (previous !== undefined) xml += repeated(previous, times);
    out.write(xml + '</table:table-row>');
  }
  out.write('</table:table></office:spreadsheet></office:body></office:document-content>');
  return out.finish();
}

/** The .ods bytes of one sheet. */
export function writeOds(sheet: Sheet): Uint8Array {
  return zipSync({
    mimetype: [strToU8(MIMETYPE), { level: 0 }],
    'META-INF/manifest.xml': strToU8(manifest),
    'styles.xml': strToU8(styles),
    'content.xml': odsContentXml(sheet),
  });
}
