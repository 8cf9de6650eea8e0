import type { MockInstance } from 'vitest';
import { toast } from '@/shell/toast';
/* eslint-disable import-x/no-restricted-paths -- the demo year is the largest real input a save takes */
import {
  DEMO_CHUNK_SIZE,
  generateDemoBoats,
  generateDemoHistory,
  generateDemoRoutes,
  generateDemoRowers,
  splitIntoChunks,
} from '@/app/demo-data';
/* eslint-enable import-x/no-restricted-paths */
import { resetDatabaseForTests } from './database';
import { createQueryProxy } from './proxy';
import type { RawDatabase } from './raw-database';
import { DBSessionOnRowers, DBSessions } from './schema';
import {
  SessionDatabaseRepository,
  rowersNotSavedText,
  toRowerPairs,
  toSessionRow,
  type SessionToSave,
} from './session-database-repository';
import { fail, installFakeBridge, sql, type FakeBridge } from './testing/fake-bridge';

vi.mock('@/shell/toast', () => ({ toast: { success: vi.fn(), warning: vi.fn(), error: vi.fn() } }));

const insertSessions = (groups: string[]) =>
  `insert into "session" ("id", "boat_id", "start_date_time", "estimated_end_date_time", "route_id", "end_date_time", "incident_id", "comment") values ${groups.join(', ')}`;
const insertRowers = (count: number) =>
  `insert into "session_rowers" ("session_id", "rower_id") values ${Array(count).fill('(?, ?)').join(', ')}`;

const full: SessionToSave = {
  id: 'session-1',
  boatId: 'boat-1',
  startDateTime: new Date(2024, 2, 17, 9, 5, 42),
  estimatedEndDateTime: '2024-03-17T10:00:00.000Z',
  routeId: 'route-1',
  endDateTime: new Date(2024, 2, 17, 11, 30),
  comment: 'RAS',
  incidentId: 'incident-1',
  rowerIds: ['r1', 'r2', 'r3'],
};

type Spy = MockInstance<(...args: unknown[]) => void>;
let bridge: FakeBridge;
let log: Spy;
let errors: Spy;
let warn: Spy;
const repository = new SessionDatabaseRepository();

/** The statements sent after the opening, with their values. */
const statements = () =>
  bridge.calls
    .filter((c) => c.cmd === 'plugin:sql|execute' && String(c.args.query).startsWith('insert into "session'))
    .map((c) => [c.args.query, c.args.values]);

beforeEach(async () => {
  resetDatabaseForTests();
  bridge = installFakeBridge();
  log = vi.spyOn(console, 'log').mockImplementation(() => {});
  errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.mocked(toast.warning).mockClear();
  vi.mocked(toast.error).mockClear();
});
afterEach(() => {
  bridge.remove();
  vi.restoreAllMocks();
});

const linesAfterOpening = () =>
  log.mock.calls
    .map((c) => c.join(' '))
    .slice(log.mock.calls.findIndex((c) => c[0] === '✅ All migration applied') + 1);

describe('saveSessions', () => {
  it('inserts a full session then its three rowers, logging both statements', async () => {
    await expect(repository.saveSessions([full])).resolves.toEqual([null, null]);
    expect(statements()).toEqual([
      [
        insertSessions(['(?, ?, ?, ?, ?, ?, ?, ?)']),
        [
          'session-1',
          'boat-1',
          '2024-03-17T09:05',
          '2024-03-17T11:00',
          'route-1',
          '2024-03-17T11:30',
          'incident-1',
          'RAS',
        ],
      ],
      [insertRowers(3), ['session-1', 'r1', 'session-1', 'r2', 'session-1', 'r3']],
    ]);
    const lines = linesAfterOpening();
    expect(lines).toHaveLength(3);
    expect(lines[0]).toMatch(/^Query: insert into "session" /);
    expect(lines[1]).toMatch(/^Query: insert into "session_rowers" /);
    expect(lines[2]).toBe('✅ Session(s) saved');
  });

  it.each([
    [
      'without estimated end and route',
      { estimatedEndDateTime: undefined, routeId: undefined },
      '(?, ?, ?, null, null, ?, ?, ?)',
      6,
    ],
    [
      'with an empty estimated end and a null route',
      { estimatedEndDateTime: '', routeId: null },
      '(?, ?, ?, null, null, ?, ?, ?)',
      6,
    ],
    [
      'without estimated end, route and incident',
      { estimatedEndDateTime: undefined, routeId: undefined, incidentId: undefined },
      '(?, ?, ?, null, null, ?, null, ?)',
      5,
    ],
    ['without comment', { comment: undefined }, '(?, ?, ?, ?, ?, ?, ?, null)', 7],
    ['with an empty incident id', { incidentId: '' }, '(?, ?, ?, ?, ?, ?, ?, ?)', 8],
  ])('writes a session %s as %s', async (_name, changes, group, parameters) => {
    await repository.saveSessions([{ ...full, ...changes }]);
    const [query, values] = statements()[0];
    expect(query).toBe(insertSessions([group]));
    expect(values).toHaveLength(parameters);
  });

  it('stores the start to the minute in local time', async () => {
    await repository.saveSessions([full]);
    expect((statements()[0][1] as string[])[2]).toBe('2024-03-17T09:05');
  });

  it('sends all sessions of a call in one insert and all their rowers in another', async () => {
    await repository.saveSessions([full, { ...full, id: 'session-2', rowerIds: ['r9'] }]);
    const [sessions, rowers] = statements();
    expect(sessions[0]).toBe(insertSessions(['(?, ?, ?, ?, ?, ?, ?, ?)', '(?, ?, ?, ?, ?, ?, ?, ?)']));
    expect(rowers).toEqual([
      insertRowers(4),
      ['session-1', 'r1', 'session-1', 'r2', 'session-1', 'r3', 'session-2', 'r9'],
    ]);
  });

  it('with no rowers sends only the sessions and says so', async () => {
    await expect(repository.saveSessions([{ ...full, rowerIds: [] }])).resolves.toEqual([null, null]);
    expect(statements()).toHaveLength(1);
    expect(warn).toHaveBeenCalledWith('⚠️ No rowers to save on session');
  });

  it('saves a rower named twice in one session once', async () => {
    await repository.saveSessions([{ ...full, rowerIds: ['r1', 'r2', 'r1'] }]);
    expect(statements()[1]).toEqual([insertRowers(2), ['session-1', 'r1', 'session-1', 'r2']]);
  });

  it('answers FAILED_TO_SAVE_SESSION and sends no rowers when the sessions are refused', async () => {
    bridge.on(
      sql('execute', 'insert into "session" '),
      fail('error returned from database: (code: 1555) UNIQUE constraint failed: session.id'),
    );
    const [error, value] = await repository.saveSessions([full]);
    expect(value).toBeNull();
    expect(error).toMatchObject({ code: 'FAILED_TO_SAVE_SESSION', message: 'FAILED_TO_SAVE_SESSION' });
    expect(error?.details).toBeUndefined();
    expect(statements().map(([q]) => q)).toEqual([insertSessions(['(?, ?, ?, ?, ?, ?, ?, ?)'])]);
    expect(errors).toHaveBeenCalledWith('❌ Failed to save session(s)');
    expect(errors).toHaveBeenCalledWith(
      'error returned from database: (code: 1555) UNIQUE constraint failed: session.id',
    );
  });

  it('answers FAILED_TO_SAVE_SESSION for an empty list and sends nothing', async () => {
    const [error] = await repository.saveSessions([]);
    expect(error?.code).toBe('FAILED_TO_SAVE_SESSION');
    expect(statements()).toEqual([]);
  });

  it('keeps the sessions and warns when the rowers are refused', async () => {
    bridge.on(sql('execute', 'insert into "session_rowers"'), fail('error returned from database: (code: 1555) x'));
    await expect(repository.saveSessions([full])).resolves.toEqual([null, null]);
    expect(toast.warning).toHaveBeenCalledWith(rowersNotSavedText);
    expect(errors).toHaveBeenCalledWith('❌ Failed to save rowers on session');
    expect(log).toHaveBeenCalledWith('✅ Session(s) saved');
  });

  it('tells a writer that the crews were refused, without warning', async () => {
    bridge.on(
      sql('execute', 'insert into "session_rowers"'),
      fail('error returned from database: (code: 787) FOREIGN KEY constraint failed'),
      1,
    );
    await expect(repository.writeSessions([full])).resolves.toEqual([null, { crewsSaved: false }]);
    await expect(repository.writeSessions([{ ...full, id: 'session-2' }])).resolves.toEqual([
      null,
      { crewsSaved: true },
    ]);
    await expect(repository.writeSessions([{ ...full, id: 'session-3', rowerIds: [] }])).resolves.toEqual([
      null,
      { crewsSaved: true },
    ]);
    expect(toast.warning).not.toHaveBeenCalled();
    expect(errors).toHaveBeenCalledWith('❌ Failed to save rowers on session');
  });

  it('rejects after the toast when the database cannot be opened', async () => {
    bridge.on((c) => c.cmd === 'plugin:sql|load', fail('Couldn\u2019t open'));
    await expect(repository.saveSessions([full])).rejects.toBe('Couldn\u2019t open');
    expect(toast.error).toHaveBeenCalledWith('Failed to load database');
  });
});

describe('the statements of many calls', () => {
  /** What the builder sends and logs for each call's two inserts when it builds them itself, one by one. */
  async function builtOneByOne(calls: SessionToSave[][]) {
    const sent: unknown[][] = [];
    const raw: RawDatabase = {
      db: 'sqlite:main.db',
      execute: async (query, values = []) => (sent.push([query, [...values]]), { rowsAffected: 0, lastInsertId: 0 }),
      select: async () => [],
    };
    const builder = createQueryProxy(raw);
    const before = log.mock.calls.length;
    for (const sessions of calls) {
      await builder.insert(DBSessions).values(sessions.map(toSessionRow));
      const pairs = toRowerPairs(sessions);
      if (pairs.length > 0) await builder.insert(DBSessionOnRowers).values(pairs);
    }
    return { sent, lines: log.mock.calls.slice(before).map((c) => c.join(' ')) };
  }

  const queryLines = (from: number) =>
    log.mock.calls
      .slice(from)
      .map((c) => c.join(' '))
      .filter((line) => line.startsWith('Query: '));

  it('sends and logs the texts and values the builder writes, whatever the shapes and their order', async () => {
    const bare = { estimatedEndDateTime: undefined, routeId: undefined, incidentId: undefined, comment: undefined };
    const calls: SessionToSave[][] = [
      [full],
      [{ ...full, id: 's2', ...bare }],
      [
        { ...full, id: 's3' },
        { ...full, id: 's4', ...bare, rowerIds: ['r4'] },
      ],
      [{ ...full, id: 's5', estimatedEndDateTime: '', routeId: null, comment: null, incidentId: '' }],
      [{ ...full, id: 's6', rowerIds: [] }],
      [
        { ...full, id: 's7' },
        { ...full, id: 's8', ...bare, rowerIds: ['r4'] },
      ],
      [{ ...full, id: 's9', rowerIds: ['r1', 'r2', 'r1'] }],
      [{ ...full, id: 's10', ...bare }],
      [{ ...full, id: 's11', comment: 'it\'s "quoted", -- not SQL' }],
    ];
    const expected = await builtOneByOne(calls);
    const from = log.mock.calls.length;
    for (const sessions of calls) await repository.writeSessions(sessions);
    expect(statements()).toEqual(expected.sent);
    expect(queryLines(from)).toEqual(expected.lines);
  });

  it('sends the demo year chunk by chunk as the builder writes it', async () => {
    const club = { boats: generateDemoBoats(), rowers: generateDemoRowers(100), routes: generateDemoRoutes(3) };
    const chunks = splitIntoChunks(generateDemoHistory(club, new Date('2025-03-01T12:00:00Z')), DEMO_CHUNK_SIZE);
    expect(chunks).toHaveLength(569);
    const expected = await builtOneByOne(chunks);
    const from = log.mock.calls.length;
    for (const chunk of chunks) await repository.writeSessions(chunk);
    expect(statements()).toEqual(expected.sent);
    expect(queryLines(from)).toEqual(expected.lines);
  });

  it('sends the demo year as the builder writes it when each chunk is made ready while the one before is written', async () => {
    const club = { boats: generateDemoBoats(), rowers: generateDemoRowers(100), routes: generateDemoRoutes(3) };
    const chunks = splitIntoChunks(generateDemoHistory(club, new Date('2025-03-01T12:00:00Z')), DEMO_CHUNK_SIZE);
    const expected = await builtOneByOne(chunks);
    const from = log.mock.calls.length;
    // A writer of its own: the first chunk is made ready before any logbook was opened, the others on it.
    const writer = new SessionDatabaseRepository();
    let ready = writer.prepareSessions(chunks[0]);
    for (const [at, chunk] of chunks.slice(1).entries()) {
      const sent = statements().length;
      const writing = writer.writePreparedSessions(ready);
      // Once a logbook is open, the sessions' insert has left before the call returns: the next chunk is made
      // while the host stores it.
      if (at > 0) expect(statements()).toHaveLength(sent + 1);
      ready = writer.prepareSessions(chunk);
      await expect(writing).resolves.toEqual([null, { crewsSaved: true }]);
    }
    await writer.writePreparedSessions(ready);
    expect(statements()).toEqual(expected.sent);
    expect(queryLines(from)).toEqual(expected.lines);
  });
});
