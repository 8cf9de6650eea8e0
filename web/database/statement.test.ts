import type { MockInstance } from 'vitest';
import { eq } from 'drizzle-orm';
import { resetDatabaseForTests } from './database';
import type { QueryBuilder } from './proxy';
import { DBSessions } from './schema';
import { runStatement, type FailedSelect } from './statement';
import { fail, installFakeBridge, sql, type FakeBridge } from './testing/fake-bridge';

vi.mock('@/shell/toast', () => ({ toast: { success: vi.fn(), warning: vi.fn(), error: vi.fn() } }));

type Spy = MockInstance<(...args: unknown[]) => void>;
let bridge: FakeBridge;
let log: Spy;

beforeEach(() => {
  resetDatabaseForTests();
  bridge = installFakeBridge();
  log = vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  bridge.remove();
  vi.restoreAllMocks();
});

const selectBoat = (qb: QueryBuilder) =>
  qb.select({ id: DBSessions.id, boatId: DBSessions.boatId }).from(DBSessions).where(eq(DBSessions.id, 's1'));
const deleteSession = (qb: QueryBuilder) => qb.delete(DBSessions).where(eq(DBSessions.id, 's1'));
const queryLines = () => log.mock.calls.map(([line]) => String(line)).filter((line) => line.startsWith('Query: '));

describe('runStatement', () => {
  it('answers the rows under the names the statement gives them, and logs the statement once', async () => {
    bridge.on(sql('select', 'from "session"'), () => [{ id: 's1', boat_id: 'b1' }]);
    expect(await runStatement('rejects', selectBoat)).toEqual([{ id: 's1', boatId: 'b1' }]);
    expect(queryLines()).toEqual([
      'Query: select "id", "boat_id" from "session" where "session"."id" = ? -- params: ["s1"]',
    ]);
  });

  it.each<[FailedSelect, string, (qb: QueryBuilder) => PromiseLike<unknown>, unknown]>([
    ['rejects', 'a failed select', selectBoat, 'no such table: session'],
    ['reads as no rows', 'a failed select', selectBoat, []],
    ['rejects', 'a failed delete', deleteSession, 'no such table: session'],
    ['reads as no rows', 'a failed delete', deleteSession, 'no such table: session'],
  ])('under "%s", %s answers %j', async (rule, _what, build, expected) => {
    bridge.on(sql(build === selectBoat ? 'select' : 'execute', 'from "session"'), fail('no such table: session'));
    const outcome = runStatement(rule, build);
    if (Array.isArray(expected)) await expect(outcome).resolves.toEqual(expected);
    else await expect(outcome).rejects.toBe(expected);
  });
});
