// Test-only cases of the export's range and file name, run in more than one time zone.
import { exportFileName, startOfNamedDay } from '../export-range';
import { defaultExportValues } from '../session-export-schema';
import { toLocalDateTimeString } from '@/model/dates';

export function describeExportRange(zone: string) {
  describe(`export range and file name in ${zone}`, () => {
    beforeAll(() => {
      expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe(zone);
    });
    afterEach(() => {
      vi.useRealTimers();
    });

    it.each(['2024-03-10', '2024-03-31', '2024-10-27', '2024-11-03', '2024-01-01'])(
      'a day text %s names that local day from its midnight',
      (text) => {
        const start = startOfNamedDay(text);
        expect(toLocalDateTimeString(start)).toBe(`${text}T00:00`);
      },
    );

    it.each([
      ['2024-03-17T09:05:00', 'ods', 'Vantrel_sessions_2024-03-17-09-05.ods'],
      ['2024-12-31T23:59:59', 'csv', 'Vantrel_sessions_2024-12-31-23-59.csv'],
      ['2025-01-01T00:00:30', 'xlsx', 'Vantrel_sessions_2025-01-01-00-00.xlsx'],
    ])('at local %s the %s file is %s', (local, type, name) => {
      const [d, t] = local.split('T');
      const [y, mo, da] = d.split('-').map(Number);
      const [h, mi, s] = t.split(':').map(Number);
      expect(exportFileName(new Date(y, mo - 1, da, h, mi, s), type)).toBe(name);
    });

    it.each([
      [[2024, 2, 17, 9, 5], '2024-02-17', '2024-03-17'],
      [[2025, 2, 31, 12, 0], '2025-03-03', '2025-03-31'],
      [[2024, 2, 31, 12, 0], '2024-03-02', '2024-03-31'],
      [[2024, 0, 1, 0, 10], '2023-12-01', '2024-01-01'],
    ])('with the clock at %j the form opens on %s to %s as ods', (fields, from, to) => {
      vi.useFakeTimers();
      const [y, mo, d, h, mi] = fields;
      vi.setSystemTime(new Date(y, mo, d, h, mi));
      expect(defaultExportValues()).toEqual({ fromDate: from, toDate: to, fileType: 'ods' });
    });
  });
}
