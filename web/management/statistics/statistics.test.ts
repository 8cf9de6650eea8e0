// Counting and ranking of the statistics over rows as the host answers them (TZ Europe/Paris).
import { groupByDuration, sessionDuration, summarize, topUsage, type SessionRecord } from './statistics-figures';

const row = (id: string, boat: string, start: string | null, end: string | null): SessionRecord => ({
  id,
  boat_id: boat,
  start_date_time: start,
  end_date_time: end,
});

describe('sessionDuration', () => {
  it.each([
    ['a 90-minute outing', '2024-03-17T09:00', '2024-03-17T10:30', 90 * 60_000],
    ['across the change to summer time (clock 01:30 to 03:30)', '2024-03-31T01:30', '2024-03-31T03:30', 60 * 60_000],
    ['across the change to winter time (clock 01:30 to 03:30)', '2024-10-27T01:30', '2024-10-27T03:30', 180 * 60_000],
    ['over midnight', '2024-06-01T23:00', '2024-06-02T01:00', 120 * 60_000],
    ['ended in the repeated hour, 02:30 then 02:10', '2025-10-26T02:30', '2025-10-26T02:10', 40 * 60_000],
    ['over the skipped hour, 01:30 then 03:10', '2025-03-30T01:30', '2025-03-30T03:10', 40 * 60_000],
    ['with an end stored before its start', '2025-06-01T10:00', '2025-06-01T09:00', 0],
    ['without end', '2024-03-17T09:00', null, 0],
    ['with an empty end', '2024-03-17T09:00', '', 0],
    ['with an empty start', '', '2024-03-17T09:00', 0],
    ['with the column default in place of a start', 'NOT_FOUND', '2024-03-17T09:00', 0],
  ])('%s', (_name, start, end, ms) => {
    expect(sessionDuration(start, end)).toBe(ms);
  });
});

describe('summarize', () => {
  it('counts every row and sums only the durations it can read', () => {
    const rows = [
      row('a', 'b1', '2024-03-17T09:00', '2024-03-17T10:00'),
      row('b', 'b1', '2024-03-17T11:00', null),
      row('c', 'b2', '2024-03-31T01:30', '2024-03-31T03:30'),
    ];
    expect(summarize(rows)).toEqual({ count: 3, totalDuration: 2 * 3_600_000 });
  });

  it('gives zeros for no rows', () => {
    expect(summarize([])).toEqual({ count: 0, totalDuration: 0 });
  });
});

describe('topUsage', () => {
  it.each([
    ['nothing', [], []],
    ['one boat', ['b1', 'b1'], [{ id: 'b1', count: 2 }]],
    [
      'equal counts keep the order first met',
      ['b3', 'b1', 'b2', 'b1', 'b3', 'b2'],
      [
        { id: 'b3', count: 2 },
        { id: 'b1', count: 2 },
        { id: 'b2', count: 2 },
      ],
    ],
    [
      'seven boats keep the five most used',
      ['b1', 'b2', 'b3', 'b4', 'b5', 'b6', 'b7', 'b7', 'b7', 'b6', 'b6', 'b5'],
      [
        { id: 'b6', count: 3 },
        { id: 'b7', count: 3 },
        { id: 'b5', count: 2 },
        { id: 'b1', count: 1 },
        { id: 'b2', count: 1 },
      ],
    ],
  ])('%s', (_name, ids, expected) => {
    expect(topUsage(ids)).toEqual(expected);
  });
});

describe('groupByDuration', () => {
  it('groups in the order first met and sorts by total, longest first, stably', () => {
    const rows = [
      row('s1', 'b1', '2024-03-17T09:00', '2024-03-17T10:00'),
      row('s2', 'b2', '2024-03-17T09:00', '2024-03-17T11:00'),
      row('s3', 'b3', '2024-03-17T09:00', '2024-03-17T10:00'),
      row('s4', 'b1', '2024-03-17T09:00', null),
    ];
    expect(groupByDuration(rows, 'boatId', (r) => r.boat_id ?? '')).toEqual([
      { boatId: 'b2', count: 1, totalDuration: 7_200_000 },
      { boatId: 'b1', count: 2, totalDuration: 3_600_000 },
      { boatId: 'b3', count: 1, totalDuration: 3_600_000 },
    ]);
  });

  it('reads each row with its own dates when texts repeat across rows, as a start here and an end there', () => {
    // The all-rowers answer: one row per rower of a session, so every session comes several times.
    const rows = [
      { ...row('s1', 'b1', '2024-03-31T01:30', '2024-03-31T03:30'), rower_id: 'r1' },
      { ...row('s1', 'b1', '2024-03-31T01:30', '2024-03-31T03:30'), rower_id: 'r2' },
      { ...row('s2', 'b1', '2024-03-31T03:30', '2024-03-31T04:00'), rower_id: 'r2' },
      { ...row('s3', 'b1', '2024-03-31T04:00', 'NOT_FOUND'), rower_id: 'r1' },
      { ...row('s4', 'b1', 'NOT_FOUND', '2024-03-31T04:00'), rower_id: 'r3' },
    ];
    expect(groupByDuration(rows, 'rowerId', (r) => r.rower_id)).toEqual([
      { rowerId: 'r2', count: 2, totalDuration: 90 * 60_000 },
      { rowerId: 'r1', count: 2, totalDuration: 60 * 60_000 },
      { rowerId: 'r3', count: 1, totalDuration: 0 },
    ]);
    expect(summarize(rows)).toEqual({ count: 5, totalDuration: 150 * 60_000 });
  });
});
