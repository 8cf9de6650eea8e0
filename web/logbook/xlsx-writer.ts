// An Office Open XML workbook (.xlsx) of one sheet, written directly as XML and zipped with fflate.
// Texts go to the shared-string table; dates are serial day numbers carrying built-in format 14.
import { strToU8, zipSync } from 'fflate';
import { columnName, escapeXml, Utf8Sink, type Cell, type LocalDateTime, type Sheet } from './spreadsheet';

const MAIN_NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const REL_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const PKG_REL_NS = 'http://schemas.openxmlformats.org/package/2006/relationships';
const HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const DATE_STYLE_INDEX = 1;

const contentTypes =
  HEAD +
  '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
  '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
  '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' +
  '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>' +
  '</Types>';

const rootRels =
  HEAD +
  `<Relationships xmlns="${PKG_REL_NS}">` +
  `<Relationship Id="rId1" Type="${REL_NS}/officeDocument" Target="xl/workbook.xml"/>` +
  '</Relationships>';

const workbookRels =
  HEAD +
  `<Relationships xmlns="${PKG_REL_NS}">` +
  `<Relationship Id="rId1" Type="${REL_NS}/worksheet" Target="worksheets/sheet1.xml"/>` +
  `<Relationship Id="rId2" Type="${REL_NS}/styles" Target="styles.xml"/>` +
  `<Relationship Id="rId3" Type="${REL_NS}/sharedStrings" Target="sharedStrings.xml"/>` +
  '</Relationships>';

// Style 0: general; style 1: built-in number format 14 (m/d/yy), the short date.
const stylesXml =
  HEAD +
  `<styleSheet xmlns="${MAIN_NS}">` +
  '<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>' +
  '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>' +
  '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>' +
  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
  '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>' +
  '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>' +
  '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>' +
  '</styleSheet>';

const workbookXml = (sheetName: string) =>
  HEAD +
  `<workbook xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">` +
  `<sheets><sheet name="${escapeXml(sheetName)}" sheetId="1" r:id="rId1"/></sheets></workbook>`;

const EXCEL_EPOCH = Date.UTC(1899, 11, 30);

/** Days since 30 December 1899, the time of day as fraction, from the local wall-clock reading. */
function toSerialDay(d: LocalDateTime): number {
  return (Date.UTC(d.year, d.month - 1, d.day, d.hours, d.minutes) - EXCEL_EPOCH) / 86_400_000;
}

// Characters XML cannot carry, and text that already looks like an escape, use the _xHHHH_ form.
const needsOoxmlEscape = /[\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]|_x[0-9A-Fa-f]{4}_/;
const ooxmlEscapeAll = /[\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]|_(?=x[0-9A-Fa-f]{4}_)/g;
const hex4 = (c: string) => `_x${c.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0')}_`;

function stringItemXml(text: string): string {
  const safe = needsOoxmlEscape.test(text) ? text.replace(ooxmlEscapeAll, hex4) : text;
  const keepSpace = /^\s|\s$|\n/.test(safe) ? ' xml:space="preserve"' : '';
  return `<si><t${keepSpace}>${escapeXml(safe)}</t></si>`;
}

/** The .xlsx bytes of one sheet. */
export function writeXlsx(sheet: Sheet): Uint8Array {
  const strings = new Map<string, number>();
  let stringItems = '';
  let textCells = 0;
  const width = sheet.rows.reduce((w, r) => Math.max(w, r.length), 0);
  const columns = Array.from({ length: width }, (_, i) => columnName(i));
  const out = new Utf8Sink();
  out.write(HEAD + `<worksheet xmlns="${MAIN_NS}">`);
  if (sheet.rows.length > 0 && width > 0) out.write(`<dimension ref="A1:${columns[width - 1]}${sheet.rows.length}"/>`);
  out.write('<sheetData>');
  for (let r = 0; r < sheet.rows.length; r++) {
    const row = sheet.rows[r];
    const rowNumber = r + 1;
    let xml = `<row r="${rowNumber}">`;
    for (let c = 0; c < row.length; c++) {
      const cell: Cell = row[c];
      if (cell === null) continue;
      if ('text' in cell) {
        let index = strings.get(cell.text);
        if (index === undefined) {
          index = strings.size;
          strings.set(cell.text, index);
          stringItems += stringItemXml(cell.text);
        }
        textCells++;
        xml += `<c r="${columns[c]}${rowNumber}" t="s"><v>${index}</v></c>`;
      } else {
        xml += `<c r="${columns[c]}${rowNumber}" s="${DATE_STYLE_INDEX}"><v>${toSerialDay(cell.date)}</v></c>`;
      }
    }
    out.write(xml + '</row>');
  }
  out.write('</sheetData></worksheet>');
  const sharedStrings =
    HEAD + `<sst xmlns="${MAIN_NS}" count="${textCells}" uniqueCount="${strings.size}">` + stringItems + '</sst>';
  return zipSync({
    '[Content_Types].xml': strToU8(contentTypes),
    '_rels/.rels': strToU8(rootRels),
    'xl/workbook.xml': strToU8(workbookXml(sheet.name)),
    'xl/_rels/workbook.xml.rels': strToU8(workbookRels),
    'xl/styles.xml': strToU8(stylesXml),
    'xl/sharedStrings.xml': strToU8(sharedStrings),
    'xl/worksheets/sheet1.xml': out.finish(),
  });
}
