// The four export formats, read back by an independent zip + XML reader or as exact bytes.
import { toCsv, toJson } from './text-formats';
import { toSheet, workbookBytes } from './session-sheet';
import { sessionExportKeys, toSessionExportRow, type ExportLookups, type SessionExportRow } from './session-export-row';
import { readOds, readXlsx, serialToLocalText, zipEntries } from './testing/spreadsheet-reader';
import { parseDateText } from '@/model/dates';

const lookups: ExportLookups = {
  getBoatById: (id) => ({ b1: { id: 'b1', name: 'Cygne' }, b2: { id: 'b2', name: 'Héron' } })[id],
  getRouteById: (id) => (id === 'r1' ? { id: 'r1', name: 'Île aux oiseaux' } : undefined),
  getRowerById: (id) => (id.startsWith('ghost') ? undefined : { id, name: `Rameur ${id}` }),
  getIncident: (id) =>
    id === 'i1' ? { id: 'i1', message: 'Coque rayée', sessionId: 's1', datetime: '', boatId: 'b1' } : undefined,
};

const session = (over: Partial<Parameters<typeof toSessionExportRow>[0]> = {}) =>
  toSessionExportRow(
    {
      id: 's1',
      boatId: 'b1',
      startDateTime: parseDateText('2024-03-17T09:05'),
      estimatedEndDateTime: parseDateText('2024-03-17T10:00'),
      endDateTime: parseDateText('2024-03-17T10:35'),
      routeId: 'r1',
      incidentId: 'i1',
      comment: 'Vent fort, vagues',
      rowerIds: 'a,b',
      ...over,
    },
    lookups,
  );

describe('export rows', () => {
  it('hold the 29 keys in order with names from the stores', () => {
    const row = session();
    expect(Object.keys(row)).toEqual([...sessionExportKeys]);
    expect(Object.keys(row)).toHaveLength(29);
    expect(row).toMatchObject({
      session_id: 's1',
      start_date_time: '2024-03-17T09:05',
      estimated_end_date_time: '2024-03-17T10:00',
      end_date_time: '2024-03-17T10:35',
      incident_message: 'Coque rayée',
      boat_name: 'Cygne',
      route_name: 'Île aux oiseaux',
      rower1_id: 'a',
      rower1_name: 'Rameur a',
      rower2_id: 'b',
      rower3_id: '',
      rower9_name: '',
    });
  });

  it.each([
    ['no route', { routeId: null }, { route_id: '', route_name: '' }],
    ['a boat the store lost', { boatId: 'gone' }, { boat_id: 'gone', boat_name: '' }],
    ['an unknown incident', { incidentId: 'i9' }, { incident_id: 'i9', incident_message: '' }],
    ['no end', { endDateTime: null, estimatedEndDateTime: null }, { end_date_time: '', estimated_end_date_time: '' }],
    ['an unknown rower', { rowerIds: 'ghost1,b' }, { rower1_id: '', rower1_name: '', rower2_id: 'b' }],
    ['no rowers', { rowerIds: '' }, { rower1_id: '', rower1_name: '' }],
  ])('with %s', (_name, over, expected) => {
    expect(session(over)).toMatchObject(expected);
  });

  it('keep the first nine of ten rowers', () => {
    const ids = Array.from({ length: 10 }, (_, i) => `r${i + 1}`);
    const row = session({ rowerIds: ids.join(',') });
    expect(row.rower9_id).toBe('r9');
    expect(Object.values(row)).not.toContain('r10');
  });
});

describe('CSV', () => {
  it('quotes only where needed, ends without line feed and has no byte-order mark', () => {
    const rows = [
      session(),
      session({ id: 's2', comment: 'Il a dit "stop"', incidentId: null }),
      session({ id: 's3', comment: 'calme', rowerIds: '' }),
      session({ id: 's4', comment: 'ligne 1\nligne 2' }),
    ];
    const text = toCsv(rows);
    const lines = text.split('\n');
    expect(lines[0]).toBe(sessionExportKeys.join(','));
    expect(text.charCodeAt(0)).not.toBe(0xfeff);
    expect(text.endsWith('\n')).toBe(false);
    expect(lines[1]).toContain(',"Vent fort, vagues",');
    expect(lines[2]).toContain(',"Il a dit ""stop""",');
    expect(lines[3]).toBe(
      's3,2024-03-17T09:05,2024-03-17T10:00,2024-03-17T10:35,calme,i1,Coque rayée,b1,Cygne,r1,Île aux oiseaux' +
        ',,'.repeat(9),
    );
    expect(text).toContain(',"ligne 1\nligne 2",');
  });

  it.each([
    ['=1+1', "'=1+1"],
    ['+1', "'+1"],
    ['-1', "'-1"],
    ['@A1', "'@A1"],
    ['\tx', `"'\tx"`],
    ['\rx', `"'\rx"`],
    ['=A1,"b"', `"'=A1,""b"""`],
    ['a=1', 'a=1'],
    ['vent fort; rentrés tôt', '"vent fort; rentrés tôt"'],
    ['a;b;=c', `"a;b;'=c"`],
    ['Vent\t=3+4', `"Vent\t'=3+4"`],
    ['\t=1+1', `"'\t'=1+1"`],
    ['RAS\n=2+3', `"RAS\n'=2+3"`],
    ['RAS\r\n-2\r@x\nok', `"RAS\r\n'-2\r'@x\nok"`],
  ])(
    'writes %j as %j: a formula start wherever a cell may start gets a leading quote, then the usual quoting',
    (comment, written) => {
      expect(toCsv([session({ comment })])).toContain(`,${written},i1,`);
    },
  );
});

describe('JSON', () => {
  it('is an array of objects with two blanks per level, non-ASCII as is', () => {
    const text = toJson([session()]);
    expect(text.startsWith('[\n  {\n    "session_id": "s1",\n    "start_date_time": "2024-03-17T09:05",')).toBe(true);
    expect(text.endsWith('    "rower9_name": ""\n  }\n]')).toBe(true);
    expect(text).toContain('"route_name": "Île aux oiseaux"');
    expect(JSON.parse(text)).toEqual([session()]);
  });
});

const rowsForSheets = (): SessionExportRow[] => [
  session(),
  session({ id: 's2', endDateTime: null, estimatedEndDateTime: null, comment: '  deux  espaces\tet tab ' }),
  session({ id: 's3', comment: 'a & b <c> "d"\nsuite', boatId: 'b2' }),
];

describe('spreadsheets', () => {
  it('ODS: mimetype stored first, sheet "Sheet1", header, text and date cells', () => {
    const bytes = workbookBytes(rowsForSheets(), 'ods');
    const entries = zipEntries(bytes);
    expect(entries[0]).toEqual({ name: 'mimetype', method: 0, extraLength: 0 });
    const sheet = readOds(bytes);
    expect(sheet.mimetype).toBe('application/vnd.oasis.opendocument.spreadsheet');
    expect(sheet.name).toBe('Sheet1');
    expect(sheet.rows[0]).toEqual(sessionExportKeys.map((k) => ({ type: 'string', text: k })));
    const [, first, second, third] = sheet.rows;
    expect(first[1]).toMatchObject({ type: 'date', value: '2024-03-17T09:05:00.000Z', shown: '3/17/24' });
    expect(sheet.dateStyles[(first[1] as { style: string }).style]).toBe('month(short)/day(short)/year(short)');
    expect(first[4]).toEqual({ type: 'string', text: 'Vent fort, vagues' });
    expect(second[3]).toBeNull();
    expect(second[2]).toBeNull();
    expect(second[4]).toEqual({ type: 'string', text: '  deux  espaces\tet tab ' });
    expect(second[12]).toEqual({ type: 'string', text: 'Rameur a' });
    expect(second[15]).toEqual({ type: 'string', text: '' });
    expect(third[4]).toEqual({ type: 'string', text: 'a & b <c> "d"\nsuite' });
    expect(third[8]).toEqual({ type: 'string', text: 'Héron' });
    expect(first).toHaveLength(29);
  });

  it('XLSX: sheet "Sheet1", header, shared texts and serial dates in format 14', () => {
    const sheet = readXlsx(workbookBytes(rowsForSheets(), 'xlsx'));
    expect(sheet.name).toBe('Sheet1');
    expect(sheet.rows[0]).toEqual(sessionExportKeys.map((k) => ({ type: 'string', text: k })));
    const [, first, second, third] = sheet.rows;
    expect(first[1]).toMatchObject({ type: 'number', format: 14 });
    expect(serialToLocalText((first[1] as { value: number }).value)).toBe('2024-03-17T09:05');
    expect(serialToLocalText((first[3] as { value: number }).value)).toBe('2024-03-17T10:35');
    expect(second[2] ?? null).toBeNull();
    expect(second[3] ?? null).toBeNull();
    expect(second[4]).toEqual({ type: 'string', text: '  deux  espaces\tet tab ' });
    expect(second[15]).toEqual({ type: 'string', text: '' });
    expect(third[4]).toEqual({ type: 'string', text: 'a & b <c> "d"\nsuite' });
    expect(first).toHaveLength(29);
  });

  it('XLSX keeps characters XML cannot carry and text that looks like an escape', () => {
    const row = session({ comment: 'bip\u0007 _x0041_' });
    const sheet = readXlsx(workbookBytes([row], 'xlsx'));
    expect(sheet.rows[1][4]).toEqual({ type: 'string', text: 'bip\u0007 _x0041_' });
  });

  it('a date cell keeps the wall-clock reading on the days the clocks change', () => {
    const row = session({
      startDateTime: parseDateText('2024-03-31T03:05'),
      endDateTime: parseDateText('2024-10-27T02:30'),
    });
    const cells = toSheet([row]).rows[1];
    expect(cells[1]).toEqual({ date: { year: 2024, month: 3, day: 31, hours: 3, minutes: 5 } });
    const ods = readOds(workbookBytes([row], 'ods'));
    expect(ods.rows[1][3]).toMatchObject({ value: '2024-10-27T02:30:00.000Z' });
  });
});
