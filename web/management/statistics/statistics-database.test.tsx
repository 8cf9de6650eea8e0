// The statistics against a real SQLite logbook behind the page's bridge, and the views over them.
import { render, screen } from '@testing-library/react';
import { getDatabase, resetDatabaseForTests } from '@/database/database';
import { createQueryProxy } from '@/database/proxy';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useIncidentStore } from '@/model/incident-store';
import { toast } from '@/shell/toast';
import { installSqliteHost, seedSessions, sqlOf, type SqliteHost } from '@/database/testing/sqlite-host';
import { AllBoatsStatistics } from './all-boats-statistics';
import { AllRowersStatistics } from './all-rowers-statistics';
import { BoatInformation } from './boat-information';
import { RowerStatistics } from './rower-statistics';
import {
  getAllBoatsStatistics,
  getAllRowersStatistics,
  getBoatStatistics,
  getClubStatistics,
  getRowerStatistics,
} from './statistics';
import {
  allRowerSessionsQuery,
  allSessionsQuery,
  boatSessionsQuery,
  partnersQuery,
  rowerSessionsQuery,
} from './statistics-queries';

let host: SqliteHost;

beforeEach(async () => {
  resetDatabaseForTests();
  host = installSqliteHost();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  await getDatabase();
  useClubOverviewStore.getState().setClubOverview({
    club: { password: '' },
    boats: [
      { id: 'b1', name: 'Cygne' },
      { id: 'b2', name: 'Héron' },
      { id: 'b3', name: 'Ancien', archivedAt: '2024-01-01T00:00:00.000Z' },
    ],
    routes: [],
    rowers: [
      { id: 'ra', name: 'Alice' },
      { id: 'rb', name: 'Bruno' },
      { id: 'rc', name: 'Chloé', archivedAt: '2024-01-01T00:00:00.000Z' },
    ],
  });
});

afterEach(() => {
  host.remove();
  vi.restoreAllMocks();
  useClubOverviewStore.getState().reset();
  useIncidentStore.getState().reset();
});

describe('the statements', () => {
  const qb = createQueryProxy({
    db: 'x',
    execute: async () => ({ rowsAffected: 0, lastInsertId: 0 }),
    select: async () => [],
  });
  const columns =
    '"id", "boat_id", "start_date_time", "estimated_end_date_time", "route_id", "end_date_time", "incident_id", "comment"';
  const joined =
    'select "session_rowers"."session_id", "session_rowers"."rower_id", "session"."id", "session"."boat_id", ' +
    '"session"."start_date_time", "session"."estimated_end_date_time", "session"."route_id", "session"."end_date_time", ' +
    '"session"."incident_id", "session"."comment" from "session_rowers" left join "session" on "session"."id" = "session_rowers"."session_id"';

  it.each([
    ['all sessions', allSessionsQuery(qb), `select ${columns} from "session"`, []],
    ['one boat', boatSessionsQuery(qb, 'b1'), `select ${columns} from "session" where "session"."boat_id" = ?`, ['b1']],
    ['one rower', rowerSessionsQuery(qb, 'ra'), `${joined} where "session_rowers"."rower_id" = ?`, ['ra']],
    ['every rower', allRowerSessionsQuery(qb), joined, []],
  ])('%s', (_name, query, sql, params) => {
    expect(query.toSQL()).toEqual({ sql, params });
  });

  it('names the partners\u2019 sessions by a sub-select with the rower id alone as parameters', () => {
    const { sql, params } = partnersQuery(qb, 'ra').toSQL();
    expect(sql).toMatch(
      /^select "session_id", "rower_id" from "session_rowers" where \("session_rowers"."session_id" in \(select/,
    );
    expect(params).toEqual(['ra', 'ra']);
  });
});

const seed = () =>
  seedSessions(host, [
    { id: 's1', boat: 'b1', start: '2024-03-17T09:00', end: '2024-03-17T10:00', rowers: ['ra', 'rb'] },
    { id: 's2', boat: 'b1', start: '2024-03-18T09:00', end: '2024-03-18T10:00', rowers: ['ra', 'rb', 'rc'] },
    { id: 's3', boat: 'b2', start: '2024-03-19T09:00', end: '2024-03-19T10:01', rowers: ['ra'] },
    // Over the change to summer time: 01:30 to 03:30 on the clock is one real hour.
    { id: 's4', boat: 'b3', start: '2024-03-31T01:30', end: '2024-03-31T03:30', rowers: ['rc'] },
    { id: 's5', boat: 'b2', start: '2024-04-01T09:00', end: null, rowers: [] },
  ]);

describe('the figures from the logbook', () => {
  it('club and boat figures count sessions and sum what they can read', async () => {
    seed();
    await expect(getClubStatistics()).resolves.toEqual({ count: 5, totalDuration: (60 + 60 + 61 + 60) * 60_000 });
    await expect(getBoatStatistics('b1')).resolves.toEqual({ count: 2, totalDuration: 120 * 60_000 });
    await expect(getBoatStatistics('b2')).resolves.toEqual({ count: 2, totalDuration: 61 * 60_000 });
    await expect(getBoatStatistics('nobody')).resolves.toEqual({ count: 0, totalDuration: 0 });
  });

  it('a rower gets boats and partners, most frequent first', async () => {
    seed();
    await expect(getRowerStatistics('ra')).resolves.toEqual({
      count: 3,
      totalDuration: 181 * 60_000,
      mostUsedBoats: [
        { id: 'b1', count: 2 },
        { id: 'b2', count: 1 },
      ],
      mostFrequentPartners: [
        { id: 'rb', count: 2 },
        { id: 'rc', count: 1 },
      ],
    });
  });

  it('a rower without sessions gets zeros and empty lists, the partner statement still sent', async () => {
    seed();
    await expect(getRowerStatistics('nobody')).resolves.toEqual({
      count: 0,
      totalDuration: 0,
      mostUsedBoats: [],
      mostFrequentPartners: [],
    });
    expect(host.calls.filter((c) => sqlOf(c).startsWith('select "session_id", "rower_id"'))).toHaveLength(1);
  });

  it('every rower and every boat, longest total first; no session, no row', async () => {
    seed();
    expect(await getAllRowersStatistics()).toEqual([
      { rowerId: 'ra', count: 3, totalDuration: 181 * 60_000 },
      { rowerId: 'rb', count: 2, totalDuration: 120 * 60_000 },
      { rowerId: 'rc', count: 2, totalDuration: 120 * 60_000 },
    ]);
    expect(await getAllBoatsStatistics()).toEqual([
      { boatId: 'b1', count: 2, totalDuration: 120 * 60_000 },
      { boatId: 'b2', count: 2, totalDuration: 61 * 60_000 },
      { boatId: 'b3', count: 1, totalDuration: 60 * 60_000 },
    ]);
  });

  it('a rower with more sessions than the engine takes parameters still gets partners', async () => {
    // 33,000 sessions of one rower, each with one partner: a list of ids would pass 32,766 parameters.
    host.sql(`
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 33000)
      INSERT INTO session (id, boat_id, start_date_time, end_date_time) SELECT 'long-' || i, 'b1', '2024-01-01T09:00', '2024-01-01T09:30' FROM n;
      INSERT INTO session_rowers (session_id, rower_id) SELECT id, 'ra' FROM session WHERE id LIKE 'long-%';
      INSERT INTO session_rowers (session_id, rower_id) SELECT id, 'rb' FROM session WHERE id LIKE 'long-%';`);
    const stats = await getRowerStatistics('ra');
    expect(stats.count).toBe(33_000);
    expect(stats.mostFrequentPartners).toEqual([{ id: 'rb', count: 33_000 }]);
  });

  it('a failing select rejects with the host\u2019s text rather than answering zeros', async () => {
    seed();
    host.failWhen((c) => c.cmd === 'plugin:sql|select' && sqlOf(c).includes('from "session"'), 'disk I/O error');
    await expect(getClubStatistics()).rejects.toBe('disk I/O error');
    await expect(getRowerStatistics('ra')).rejects.toBe('disk I/O error');
  });

  it('logs each select with its parameters in the builder\u2019s own line', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    await getBoatStatistics('b"1');
    expect(log).toHaveBeenCalledWith(
      'Query: select "id", "boat_id", "start_date_time", "estimated_end_date_time", "route_id", "end_date_time", ' +
        '"incident_id", "comment" from "session" where "session"."boat_id" = ? -- params: ["b\\"1"]',
    );
  });
});

describe('a night the clocks change', () => {
  // Alice: an hour, then 02:30 to 02:10 in the hour repeated in autumn (40 min); Bruno: 01:30 to 03:10 over the
  // hour skipped in spring (40 min), and an end stored before its start, which adds nothing.
  const seedNights = () =>
    seedSessions(host, [
      { id: 'n1', boat: 'b1', start: '2025-10-25T09:00', end: '2025-10-25T10:00', rowers: ['ra'] },
      { id: 'n2', boat: 'b1', start: '2025-10-26T02:30', end: '2025-10-26T02:10', rowers: ['ra'] },
      { id: 'n3', boat: 'b2', start: '2025-03-30T01:30', end: '2025-03-30T03:10', rowers: ['rb'] },
      { id: 'n4', boat: 'b2', start: '2025-06-01T10:00', end: '2025-06-01T09:00', rowers: ['rb'] },
    ]);

  it('counts the real time on the water in every figure', async () => {
    seedNights();
    await expect(getClubStatistics()).resolves.toEqual({ count: 4, totalDuration: 140 * 60_000 });
    await expect(getBoatStatistics('b1')).resolves.toEqual({ count: 2, totalDuration: 100 * 60_000 });
    await expect(getBoatStatistics('b2')).resolves.toEqual({ count: 2, totalDuration: 40 * 60_000 });
    expect((await getRowerStatistics('ra')).totalDuration).toBe(100 * 60_000);
    expect(await getAllRowersStatistics()).toEqual([
      { rowerId: 'ra', count: 2, totalDuration: 100 * 60_000 },
      { rowerId: 'rb', count: 2, totalDuration: 40 * 60_000 },
    ]);
    expect(await getAllBoatsStatistics()).toEqual([
      { boatId: 'b1', count: 2, totalDuration: 100 * 60_000 },
      { boatId: 'b2', count: 2, totalDuration: 40 * 60_000 },
    ]);
  });

  it('shows a rower the hour and forty minutes', async () => {
    seedNights();
    render(<RowerStatistics rowerId="ra" />);
    expect((await screen.findByText(/Temps passé sur l'eau/)).textContent).toBe("Temps passé sur l'eau : 1h 40min");
    expect(screen.getByText(/Moyenne temps/).textContent).toBe('Moyenne temps / sessions : 50min');
  });
});

describe('the views', () => {
  it('a rower\u2019s view: figures, boats by name (archived too) and partners', async () => {
    seed();
    render(<RowerStatistics rowerId="ra" />);
    expect(screen.getByText('Chargement...')).toBeInTheDocument();
    expect(await screen.findByText('Statistiques générales')).toBeInTheDocument();
    expect(screen.getByText('Nombre de sessions :', { exact: false }).textContent).toBe('Nombre de sessions : 3');
    expect(screen.getByText(/Temps passé sur l'eau/).textContent).toBe("Temps passé sur l'eau : 3h 1min");
    expect(screen.getByText(/Moyenne temps/).textContent).toBe('Moyenne temps / sessions : 1h 0min');
    expect(screen.getByText('Cygne', { exact: false }).textContent).toBe('Cygne  - 2 utilisations');
    expect(screen.getByText('Chloé', { exact: false }).textContent).toBe('Chloé  - 1 sessions');
  });

  it('a rower without sessions sees the empty texts', async () => {
    render(<RowerStatistics rowerId="ra" />);
    expect(await screen.findByText('Aucun bateau utilisé')).toBeInTheDocument();
    expect(screen.getByText('Aucun partenaire trouvé')).toBeInTheDocument();
    expect(screen.getByText(/Temps passé/).textContent).toContain('0min');
  });

  it('a boat\u2019s view lists its incidents from the store, even of a deleted session', async () => {
    seed();
    useIncidentStore.getState().addIncident({
      id: 'i1',
      message: 'Dérive cassée',
      sessionId: 'gone',
      datetime: '2024-03-17T09:30:00.000Z',
      boatId: 'b1',
    });
    render(<BoatInformation boatId="b1" />);
    expect(await screen.findByText('Incidents')).toBeInTheDocument();
    expect(screen.getByRole('listitem').textContent).toBe('17/03/2024 10:30 - Dérive cassée');
    expect(screen.getByText(/Nombre de sessions/).textContent).toBe('Nombre de sessions : 2');
  });

  it('the all-rowers table names current rowers and shows archived ones by id', async () => {
    seed();
    render(<AllRowersStatistics />);
    const rows = await screen.findAllByRole('row');
    expect(rows.map((r) => Array.from(r.children).map((c) => c.textContent))).toEqual([
      ['Rameur', 'Nombre de sessions', 'Durée totale', 'Durée moyenne / session'],
      ['Alice', '3', '3h 1min', '1h 0min'],
      ['Bruno', '2', '2h 0min', '1h 0min'],
      ['rc', '2', '2h 0min', '1h 0min'],
    ]);
  });

  it('the all-boats table of an empty logbook has its header alone', async () => {
    render(<AllBoatsStatistics />);
    const rows = await screen.findAllByRole('row');
    expect(rows).toHaveLength(1);
    expect(rows[0].textContent).toContain('Bateau');
  });

  it('a failing query shows an error toast and an error line, never zeros', async () => {
    const error = vi.spyOn(toast, 'error').mockImplementation(() => '');
    host.failWhen((c) => c.cmd === 'plugin:sql|select', 'database is locked');
    render(<RowerStatistics rowerId="ra" />);
    expect(await screen.findByRole('alert')).toHaveTextContent('database is locked');
    expect(error).toHaveBeenCalledWith('database is locked');
    expect(screen.queryByText(/Nombre de sessions/)).toBeNull();
  });
});
