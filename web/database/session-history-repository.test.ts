import type { MockInstance } from 'vitest';
import { toast } from '@/shell/toast';
import { resetDatabaseForTests } from './database';
import { sessionHistoryRepository } from './session-history-repository';
import { fail, installFakeBridge, sql, type FakeBridge } from './testing/fake-bridge';

vi.mock('@/shell/toast', () => ({ toast: { success: vi.fn(), warning: vi.fn(), error: vi.fn() } }));

const columns =
  '"id", "boat_id", "start_date_time", "estimated_end_date_time", "route_id", "end_date_time", "incident_id", "comment", ' +
  '(select coalesce(json_group_array(json_array("session_id", "rower_id")), json_array()) as "data" from "session_rowers" "DBSessions_sessionOnRowers" ' +
  'where "DBSessions_sessionOnRowers"."session_id" = "DBSessions"."id") as "sessionOnRowers"';
const page = (tail: string) => `select ${columns} from "session" "DBSessions"${tail}`;
const order = ' order by "DBSessions"."start_date_time" desc';

type Spy = MockInstance<(...args: unknown[]) => void>;
let bridge: FakeBridge;
let log: Spy;
let errors: Spy;

beforeEach(() => {
  resetDatabaseForTests();
  bridge = installFakeBridge();
  log = vi.spyOn(console, 'log').mockImplementation(() => {});
  errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  bridge.remove();
  vi.restoreAllMocks();
});

const lastSelect = () => bridge.calls.filter((c) => c.cmd === 'plugin:sql|select').at(-1)!.args;

describe('getSessions', () => {
  const day = new Date(2024, 2, 17, 15, 42);
  it.each([
    ['no dates, a page of 24, no skip', { maxPageSize: 24, skip: 0 }, page(`${order} limit ?`), [24]],
    ['no dates, skip 48', { maxPageSize: 24, skip: 48 }, page(`${order} limit ? offset ?`), [24, 48]],
    [
      'both dates and a skip',
      { fromDate: day, toDate: new Date(2024, 2, 20), maxPageSize: 10, skip: 10 },
      page(
        ` where ("DBSessions"."start_date_time" >= ? and "DBSessions"."start_date_time" <= ?)${order} limit ? offset ?`,
      ),
      ['2024-03-17T00:00', '2024-03-20T23:59', 10, 10],
    ],
    [
      'only toDate',
      { toDate: day, maxPageSize: 5, skip: 0 },
      page(` where "DBSessions"."start_date_time" <= ?${order} limit ?`),
      ['2024-03-17T23:59', 5],
    ],
    [
      'only fromDate',
      { fromDate: day, maxPageSize: 5 },
      page(` where "DBSessions"."start_date_time" >= ?${order} limit ?`),
      ['2024-03-17T00:00', 5],
    ],
    ['a page size of 0', { maxPageSize: 0, skip: 0 }, page(`${order} limit ?`), [0]],
    ['neither page size nor skip', {}, page(order), []],
    ['a skip without a page size', { skip: 10 }, page(`${order} limit ? offset ?`), [-1, 10]],
  ])('with %s sends the page statement', async (_name, query, text, values) => {
    await sessionHistoryRepository.getSessions(query);
    expect(lastSelect()).toEqual({ db: 'sqlite:main.db', query: text, values });
    expect(log.mock.calls.map((c) => c.join(' '))).toContainEqual(expect.stringMatching(/^Query: select "id"/));
  });

  it('reads each row into a history row, dates as local points in time and rowers joined by commas', async () => {
    bridge.on(sql('select', 'from "session" "DBSessions"'), () => [
      {
        id: 's1',
        boat_id: 'b1',
        start_date_time: '2024-03-17T09:05',
        estimated_end_date_time: '2024-03-17T10:00',
        route_id: 'route-1',
        end_date_time: '2024-03-17T11:30',
        incident_id: 'i1',
        comment: 'RAS',
        sessionOnRowers: '[["s1","r1"],["s1","r2"]]',
      },
      {
        id: 's2',
        boat_id: 'b2',
        start_date_time: '2024-03-16T08:00',
        estimated_end_date_time: null,
        route_id: null,
        end_date_time: '',
        incident_id: null,
        comment: null,
        sessionOnRowers: '[]',
      },
    ]);
    const rows = await sessionHistoryRepository.getSessions({ maxPageSize: 24, skip: 0 });
    expect(rows).toEqual([
      {
        id: 's1',
        sessionId: 's1',
        boatId: 'b1',
        startDateTime: new Date(2024, 2, 17, 9, 5),
        estimatedEndDateTime: new Date(2024, 2, 17, 10, 0),
        endDateTime: new Date(2024, 2, 17, 11, 30),
        routeId: 'route-1',
        incidentId: 'i1',
        comment: 'RAS',
        sessionOnRowers: [
          { sessionId: 's1', rowerId: 'r1' },
          { sessionId: 's1', rowerId: 'r2' },
        ],
        rowerIds: 'r1,r2',
      },
      {
        id: 's2',
        sessionId: 's2',
        boatId: 'b2',
        startDateTime: new Date(2024, 2, 16, 8, 0),
        estimatedEndDateTime: null,
        endDateTime: null,
        routeId: null,
        incidentId: null,
        comment: null,
        sessionOnRowers: [],
        rowerIds: '',
      },
    ]);
  });

  it('rejects with the host\u2019s text after "SQL Error:" when the select fails, rather than answering no sessions', async () => {
    bridge.on(
      sql('select', 'from "session" "DBSessions"'),
      fail('error returned from database: (code: 1) no such table: session'),
    );
    await expect(sessionHistoryRepository.getSessions({ maxPageSize: 24, skip: 0 })).rejects.toBe(
      'error returned from database: (code: 1) no such table: session',
    );
    expect(errors).toHaveBeenCalledWith('SQL Error:', 'error returned from database: (code: 1) no such table: session');
  });

  it.each([['NOT_FOUND'], ['2024-03-17T25:00'], ['hier']])(
    'reads a stored time %j that is not a date as none',
    async (text) => {
      bridge.on(sql('select', 'from "session" "DBSessions"'), () => [
        {
          id: 's1',
          boat_id: 'b1',
          start_date_time: text,
          estimated_end_date_time: text,
          route_id: null,
          end_date_time: text,
          incident_id: null,
          comment: null,
          sessionOnRowers: '[]',
        },
      ]);
      const [row] = await sessionHistoryRepository.getSessions({ maxPageSize: 24, skip: 0 });
      expect(row).toMatchObject({ startDateTime: null, estimatedEndDateTime: null, endDateTime: null });
    },
  );
});

describe('getTotalNumberOfSessions', () => {
  it('sends the count on the raw handle, unlogged, and answers its count', async () => {
    bridge.on(sql('select', 'COUNT(*)'), () => [{ count: 7 }]);
    await expect(sessionHistoryRepository.getTotalNumberOfSessions()).resolves.toBe(7);
    const { query, values } = lastSelect();
    expect(
      String(query)
        .trim()
        .split(/\s*\n\s*/),
    ).toEqual(['SELECT', 'COUNT(*) as count', 'FROM', 'session']);
    expect(values).toEqual([]);
    expect(log.mock.calls.some((c) => String(c[0]).startsWith('Query: '))).toBe(false);
  });

  it('rejects with the host text without an "SQL Error:" line', async () => {
    bridge.on(sql('select', 'COUNT(*)'), fail('database sqlite:main.db not loaded'));
    await expect(sessionHistoryRepository.getTotalNumberOfSessions()).rejects.toBe(
      'database sqlite:main.db not loaded',
    );
    expect(errors.mock.calls.some((c) => c[0] === 'SQL Error:')).toBe(false);
  });
});

describe('removeSession', () => {
  const deletes = () =>
    bridge.calls.filter((c) => String(c.args.query).startsWith('delete')).map((c) => [c.args.query, c.args.values]);

  it('deletes the session, then its rowers', async () => {
    await expect(sessionHistoryRepository.removeSession('s1')).resolves.toBeUndefined();
    expect(deletes()).toEqual([
      ['delete from "session" where "session"."id" = ?', ['s1']],
      ['delete from "session_rowers" where "session_rowers"."session_id" = ?', ['s1']],
    ]);
  });

  it('rejects with the host text of the first delete and does not send the second', async () => {
    bridge.on(
      sql('execute', 'delete from "session" '),
      fail('error returned from database: (code: 5) database is locked'),
    );
    await expect(sessionHistoryRepository.removeSession('s1')).rejects.toBe(
      'error returned from database: (code: 5) database is locked',
    );
    expect(deletes()).toHaveLength(1);
  });

  it('rejects after the toast when the database cannot be opened', async () => {
    bridge.on((c) => c.cmd === 'plugin:sql|load', fail('nope'));
    await expect(sessionHistoryRepository.removeSession('s1')).rejects.toBe('nope');
    expect(toast.error).toHaveBeenCalledWith('Failed to load database');
  });
});
