// The SQLite stand-in binds values as the host does, through SQLite's own binding, never into the SQL text.
import { loadDatabase } from '../raw-database';
import { installSqliteHost, type SqliteHost } from './sqlite-host';

let host: SqliteHost;
beforeEach(() => {
  host = installSqliteHost();
});
afterEach(() => host.remove());

const bound = async (query: string, values: unknown[]) => (await loadDatabase('sqlite:main.db')).select(query, values);

describe('the SQLite stand-in', () => {
  it.each([
    ['a text with quotes and question marks', "it's ? -- not a comment", "it's ? -- not a comment", 'text'],
    ['a fraction', 2.5, 2.5, 'real'],
    ['a whole number past 32 bits, as a REAL', 1_700_000_000_000, 1_700_000_000_000, 'real'],
    ['null', null, null, 'null'],
    ['true, as its JSON text', true, 'true', 'text'],
    ['a list, as its JSON text', [1, 'a'], '[1,"a"]', 'text'],
    ['an object, as its JSON text', { a: 1 }, '{"a":1}', 'text'],
  ])('binds %s as the host does', async (_name, value, expected, type) => {
    expect(await bound('SELECT ? AS value, typeof(?) AS type', [value, value])).toEqual([{ value: expected, type }]);
  });

  it('takes bare parameters in order over the whole text and numbered ones by their number', async () => {
    const db = await loadDatabase('sqlite:main.db');
    await db.execute('CREATE TABLE t (a, b); INSERT INTO t VALUES (?, ?)', ['one', 'two']);
    expect(await db.select('SELECT ?2 AS second, ?1 AS first', ['x', 'y'])).toEqual([{ second: 'y', first: 'x' }]);
    expect(await db.select('SELECT * FROM t WHERE a = $1', ['one'])).toEqual([{ a: 'one', b: 'two' }]);
    expect(await db.select("SELECT '?' AS q, ? AS v -- ?", ['kept'])).toEqual([{ q: '?', v: 'kept' }]);
  });

  it('answers an execute with the changed rows and the last inserted row', async () => {
    const db = await loadDatabase('sqlite:main.db');
    await db.execute('CREATE TABLE t (a)');
    expect(await db.execute('INSERT INTO t VALUES (?), (?)', [1, 2])).toEqual({ rowsAffected: 2, lastInsertId: 2 });
  });
});
