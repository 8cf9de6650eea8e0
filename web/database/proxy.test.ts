import type { MockInstance } from 'vitest';
import { DefaultLogger, sql as rawSql } from 'drizzle-orm';
import { loadDatabase } from './raw-database';
import {
  createQueryProxy,
  hostFailure,
  isSelectQuery,
  proxyCallback,
  queryLine,
  transactionRefusedText,
} from './proxy';
import { DBSessions } from './schema';
import { fail, installFakeBridge, sql, type FakeBridge } from './testing/fake-bridge';

type Spy = MockInstance<(...args: unknown[]) => void>;
let bridge: FakeBridge;
let log: Spy;
let errors: Spy;

beforeEach(() => {
  bridge = installFakeBridge();
  log = vi.spyOn(console, 'log').mockImplementation(() => {});
  errors = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  bridge.remove();
  vi.restoreAllMocks();
});

describe('isSelectQuery', () => {
  it.each([
    ['select 1', true],
    ['  \n\tSELECT x FROM t', true],
    ['SeLeCt*from t', true],
    ['selected', false],
    ['insert into t select 1', false],
    ['with x as (select 1) select * from x', false],
    ['', false],
  ])('%j is %j', (text, expected) => expect(isSelectQuery(text)).toBe(expected));
});

describe('queryLine', () => {
  const loggersLine = (query: string, params: unknown[]) => {
    let line = '';
    new DefaultLogger({ writer: { write: (message) => (line = message) } }).logQuery(query, params);
    return line;
  };
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;

  it.each([
    ['no values', []],
    ['texts with quotes, commas and newlines', ['it\'s "quoted"', 'a, b', 'two\nlines', '']],
    ['numbers, booleans and null', [0, -1.5, NaN, true, null]],
    ['values JSON has no text for', [undefined, () => 1, Symbol('s')]],
    ['values JSON refuses', [10n, cyclic]],
    ['lists and objects', [[1, 'a'], { a: 1 }, new Date(Date.UTC(2024, 0, 2))]],
  ])("writes the line the builder's logger writes: %s", (_, params: unknown[]) => {
    const query = 'insert into "t" ("a") values (?)';
    expect(queryLine(query, params)).toBe(loggersLine(query, params));
  });
});

describe('the adapter', () => {
  it('sends a select with db, query and values and hands the rows back as value lists in key order', async () => {
    bridge.on(sql('select'), () => [
      { id: 's1', boat_id: 'b1' },
      { id: 's2', boat_id: 'b2' },
    ]);
    const run = proxyCallback(await loadDatabase('sqlite:main.db'));
    await expect(run('select "id", "boat_id" from "session" where "id" = ?', ['s1'], 'all')).resolves.toEqual({
      rows: [
        ['s1', 'b1'],
        ['s2', 'b2'],
      ],
    });
    expect(bridge.calls[1]).toEqual({
      cmd: 'plugin:sql|select',
      args: { db: 'sqlite:main.db', query: 'select "id", "boat_id" from "session" where "id" = ?', values: ['s1'] },
      headers: undefined,
    });
    await expect(run('select 1', [], 'get')).resolves.toEqual({ rows: ['s1', 'b1'] });
  });

  it('reads a failed select as no rows after an "SQL Error:" line', async () => {
    bridge.on(sql('select'), fail('error returned from database: (code: 1) no such table: session'));
    const run = proxyCallback(await loadDatabase('sqlite:main.db'));
    await expect(run('select * from session', [], 'all')).resolves.toEqual({ rows: [] });
    expect(errors).toHaveBeenCalledWith('SQL Error:', 'error returned from database: (code: 1) no such table: session');
  });

  it('sends other statements to execute, answers no rows, and passes a failure on after logging it', async () => {
    const run = proxyCallback(await loadDatabase('sqlite:main.db'));
    await expect(run('delete from "session"', [], 'run')).resolves.toEqual({ rows: [] });
    expect(bridge.calls[1].cmd).toBe('plugin:sql|execute');
    bridge.on(sql('execute'), fail('error returned from database: (code: 1555) UNIQUE constraint failed: session.id'));
    await expect(run('insert into "session" ("id") values (?)', ['s1'], 'run')).rejects.toBe(
      'error returned from database: (code: 1555) UNIQUE constraint failed: session.id',
    );
    expect(errors).toHaveBeenCalledWith(
      'SQL Error:',
      'error returned from database: (code: 1555) UNIQUE constraint failed: session.id',
    );
  });

  it('logs each statement of the builder with its parameters', async () => {
    const qb = createQueryProxy(await loadDatabase('sqlite:main.db'));
    await qb
      .select({ id: DBSessions.id })
      .from(DBSessions)
      .where(rawSql`${DBSessions.boatId} = ${'b"1'}`);
    await qb.delete(DBSessions);
    expect(log.mock.calls.map((c) => c.join(' '))).toEqual([
      'Query: select "id" from "session" where "session"."boat_id" = ? -- params: ["b\\"1"]',
      'Query: delete from "session"',
    ]);
  });

  it("lets the host text of a failed statement be read back from the builder's error", async () => {
    bridge.on(sql('execute'), fail('error returned from database: (code: 19) constraint'));
    const qb = createQueryProxy(await loadDatabase('sqlite:main.db'));
    const failure = await qb.delete(DBSessions).catch((e: unknown) => e);
    expect(hostFailure(failure)).toBe('error returned from database: (code: 19) constraint');
    expect(hostFailure('plain')).toBe('plain');
  });

  it('refuses transactions: no transaction may span two commands', async () => {
    const qb = createQueryProxy(await loadDatabase('sqlite:main.db'));
    const failure = await qb.transaction(async (tx) => tx.delete(DBSessions)).catch((e: unknown) => e);
    expect(hostFailure(failure)).toEqual(new Error(transactionRefusedText));
    expect(bridge.calls.slice(1).some((c) => /^\s*(begin|commit|rollback)/i.test(String(c.args.query)))).toBe(false);
    expect(bridge.queries()).not.toContain('delete from "session"');
  });
});
