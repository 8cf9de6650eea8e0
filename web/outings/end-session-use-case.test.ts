// Ending a session against the real stores, with the logbook faked at the repository's edge.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '@/model/session-store';
import { useIncidentStore } from '@/model/incident-store';
import { AppError } from '@/model/errors';
import { err, ok, type Result } from '@/model/result';
import type { Session } from '@/model/types';
import { SessionDatabaseRepository, type SessionToSave } from '@/database/session-database-repository';
import { getDatabase, resetDatabaseForTests } from '@/database/database';
import { installSqliteHost, sqlOf, type SqliteHost } from '@/database/testing/sqlite-host';
import { fail, installFakeBridge, sql, type FakeBridge } from '@/database/testing/fake-bridge';
import { EndSessionUseCase, type EndSessionUndo, type SessionToEnd } from './end-session-use-case';
import { captureSessionStores } from './end-session-stores';
import { storesUndo } from './use-end-session';

class FakeLogbook {
  saved: SessionToSave[][] = [];
  removed: string[] = [];
  answer: () => Promise<Result<null>> = async () => ok(null);
  saveSessions = vi.fn(async (sessions: SessionToSave[]) => {
    const result = await this.answer();
    if (!result[0]) this.saved.push(sessions);
    return result;
  });
}

let logbook: FakeLogbook;

const startSession = (overrides: Partial<Session> = {}): Session => {
  useSessionStore.getState().startSession({
    boat: { id: 'boat-1', name: 'Skiff' },
    route: { id: 'route-1', name: 'Tour du lac' },
    rowers: [
      { id: 'rower-b', name: 'Bob' },
      { id: 'rower-a', name: 'Alice' },
    ],
    startDateTime: '2024-03-17T08:00:00.000Z',
    estimatedEndDateTime: '2024-03-17T09:30:00.000Z',
    comment: 'départ',
    ...overrides,
  });
  const sessions = useSessionStore.getState().session;
  return sessions[sessions.length - 1];
};

const end = (session: Session, overrides: Partial<SessionToEnd> = {}): SessionToEnd => ({
  sessionId: session.id,
  endDateTime: '2024-03-17T10:15',
  comment: 'retour',
  incident: { checked: false },
  ...overrides,
});

const undo = (): EndSessionUndo => ({
  captureStores: captureSessionStores,
  removeSavedSession: async (id) => {
    logbook.removed.push(id);
  },
});

const useCase = () => new EndSessionUseCase(useSessionStore.getState(), logbook, useIncidentStore.getState(), undo());

beforeEach(() => {
  logbook = new FakeLogbook();
  useSessionStore.getState().reset();
  useIncidentStore.getState().reset();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('EndSessionUseCase', () => {
  it('writes the finished session, drops it from the sessions in progress and answers success', async () => {
    const session = startSession();
    const other = startSession({ boat: { id: 'boat-2', name: 'Double' } });
    expect(await useCase().execute(end(session))).toEqual([null, 'success']);
    expect(logbook.saved).toEqual([
      [
        {
          id: session.id,
          boatId: 'boat-1',
          startDateTime: '2024-03-17T08:00:00.000Z',
          estimatedEndDateTime: '2024-03-17T09:30:00.000Z',
          routeId: 'route-1',
          endDateTime: '2024-03-17T09:15:00.000Z',
          comment: 'retour',
          rowerIds: ['rower-b', 'rower-a'],
        },
      ],
    ]);
    expect(useSessionStore.getState().session).toEqual([other]);
    expect(useIncidentStore.getState().incidents).toEqual([]);
  });

  it('leaves out the route, the estimated end and the incident of a session that has none', async () => {
    const session = startSession({ route: null, estimatedEndDateTime: undefined });
    await useCase().execute(end(session));
    const [[saved]] = logbook.saved;
    expect(Object.keys(saved).sort()).toEqual(['boatId', 'comment', 'endDateTime', 'id', 'rowerIds', 'startDateTime']);
  });

  it.each([
    ['a description', 'Coque rayée ', 'Coque rayée '],
    ['no description', undefined, 'Aucun détail renseigné'],
    ['an empty description', '', 'Aucun détail renseigné'],
    ['a blank description', '  \n ', 'Aucun détail renseigné'],
  ])('stores the incident report with %s under the id written to the logbook', async (_name, message, stored) => {
    const session = startSession();
    await useCase().execute(end(session, { incident: { checked: true, message } }));
    const [[saved]] = logbook.saved;
    expect(saved.incidentId).toMatch(/^incident-[0-9a-f-]{36}$/);
    expect(useIncidentStore.getState().incidents).toEqual([
      {
        id: saved.incidentId,
        message: stored,
        sessionId: session.id,
        datetime: '2024-03-17T09:15:00.000Z',
        boatId: 'boat-1',
      },
    ]);
  });

  it('stores no incident when the box is unticked, whatever was typed', async () => {
    const session = startSession();
    await useCase().execute(end(session, { incident: { checked: false, message: 'oublié' } }));
    expect(logbook.saved[0][0]).not.toHaveProperty('incidentId');
    expect(useIncidentStore.getState().incidents).toEqual([]);
  });

  it.each([
    ['an end a minute before the start', '2024-03-17T08:59', 'END_DATE_BEFORE_START_DATE'],
    ['an unknown session', '2024-03-17T10:00', 'ONGOING_SESSION_NOT_FOUND'],
  ])('refuses %s and writes nothing', async (name, endDateTime, code) => {
    const session = startSession();
    const sessionId = name.includes('unknown') ? 'session-gone' : session.id;
    const [error] = await useCase().execute(end(session, { sessionId, endDateTime, incident: { checked: true } }));
    expect(error?.code).toBe(code);
    expect(error?.message).toBe(code);
    expect(logbook.saveSessions).not.toHaveBeenCalled();
    expect(useSessionStore.getState().session).toEqual([session]);
    expect(useIncidentStore.getState().incidents).toEqual([]);
  });

  it('accepts an end in the same minute as the start', async () => {
    const session = startSession();
    expect(await useCase().execute(end(session, { endDateTime: '2024-03-17T09:00' }))).toEqual([null, 'success']);
  });

  it('keeps the session on the water and stores no incident when the logbook refuses it', async () => {
    const session = startSession();
    logbook.answer = async () => err({ code: 'FAILED_TO_SAVE_SESSION' });
    const [error] = await useCase().execute(end(session, { incident: { checked: true, message: 'choc' } }));
    expect(error?.code).toBe('FAILED_TO_SAVE_SESSION');
    expect(useSessionStore.getState().session).toEqual([session]);
    expect(useIncidentStore.getState().incidents).toEqual([]);
  });

  it.each([
    ['the logbook cannot be opened', () => Promise.reject(new Error('Failed to load database')), '2024-03-17T10:15'],
    ['the end cannot be read', async () => ok(null), '2024-03-17T25:00'],
  ])('passes a thrown failure on when %s, with nothing done', async (_name, answer, endDateTime) => {
    const session = startSession();
    logbook.answer = answer;
    await expect(useCase().execute(end(session, { endDateTime, incident: { checked: true } }))).rejects.toThrow();
    expect(logbook.saved).toEqual([]);
    expect(useSessionStore.getState().session).toEqual([session]);
    expect(useIncidentStore.getState().incidents).toEqual([]);
  });

  it('takes the end back when storage refuses to keep it: stores as before, logbook row deleted', async () => {
    const session = startSession();
    const sessionsText = localStorage.getItem('sessions');
    const incidentsText = localStorage.getItem('incidents');
    const full = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw full;
    });

    await expect(useCase().execute(end(session, { incident: { checked: true, message: 'choc' } }))).rejects.toBe(full);

    expect(logbook.removed).toEqual([session.id]);
    expect(useSessionStore.getState().session).toEqual([session]);
    expect(useIncidentStore.getState().incidents).toEqual([]);
    expect(localStorage.getItem('sessions')).toBe(sessionsText);
    expect(localStorage.getItem('incidents')).toBe(incidentsText);
  });

  it('answers a second end of the same session, once the first is through, as no longer in progress', async () => {
    const session = startSession();
    await useCase().execute(end(session));
    const [error] = await useCase().execute(end(session));
    expect(error).toEqual(new AppError({ code: 'ONGOING_SESSION_NOT_FOUND' }));
    expect(logbook.saved).toHaveLength(1);
  });
});

describe('EndSessionUseCase over the real repository, with the host bridge faked', () => {
  let bridge: FakeBridge;

  beforeEach(() => {
    resetDatabaseForTests();
    bridge = installFakeBridge();
  });

  afterEach(() => bridge.remove());

  const realUseCase = () =>
    new EndSessionUseCase(
      useSessionStore.getState(),
      new SessionDatabaseRepository(),
      useIncidentStore.getState(),
      undo(),
    );

  const inserts = () =>
    bridge.calls.filter(
      (c) => c.cmd === 'plugin:sql|execute' && String(c.args.query).startsWith('insert into "session'),
    );

  it('sends the session row and its rowers, the incident id in the row', async () => {
    const session = startSession({ route: null });
    const [error] = await realUseCase().execute(end(session, { incident: { checked: true, message: 'choc' } }));
    expect(error).toBeNull();
    const [row, crew] = inserts();
    const [incident] = useIncidentStore.getState().incidents;
    expect(row.args.query).toContain('values (?, ?, ?, ?, null, ?, ?, ?)');
    expect(row.args.values).toEqual([
      session.id,
      'boat-1',
      '2024-03-17T09:00',
      '2024-03-17T10:30',
      '2024-03-17T10:15',
      incident.id,
      'retour',
    ]);
    expect(crew.args.values).toEqual([session.id, 'rower-b', session.id, 'rower-a']);
    expect(useSessionStore.getState().session).toEqual([]);
  });

  it('answers FAILED_TO_SAVE_SESSION and keeps everything when the host refuses the row', async () => {
    const session = startSession();
    bridge.on(
      sql('execute', 'insert into "session"'),
      fail('error returned from database: (code: 1) no such table: session'),
    );
    const [error] = await realUseCase().execute(end(session, { incident: { checked: true } }));
    expect(error?.code).toBe('FAILED_TO_SAVE_SESSION');
    expect(inserts()).toHaveLength(1);
    expect(useSessionStore.getState().session).toEqual([session]);
    expect(useIncidentStore.getState().incidents).toEqual([]);
  });

  it('rejects, with nothing sent or kept, when the logbook cannot be loaded', async () => {
    const session = startSession();
    bridge.on((c) => c.cmd === 'plugin:sql|load', fail('unable to open database file'));
    await expect(realUseCase().execute(end(session))).rejects.toBeDefined();
    expect(inserts()).toEqual([]);
    expect(useSessionStore.getState().session).toEqual([session]);
  });
});

describe('EndSessionUseCase over a real SQLite logbook', () => {
  let host: SqliteHost;

  beforeEach(async () => {
    resetDatabaseForTests();
    host = installSqliteHost();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await getDatabase();
  });

  afterEach(() => host.remove());

  const liveUseCase = () =>
    new EndSessionUseCase(
      useSessionStore.getState(),
      new SessionDatabaseRepository(),
      useIncidentStore.getState(),
      storesUndo,
    );

  it.each([
    ['whose answer was lost', ['rower-b', 'rower-a']],
    ['cut short before its rowers', []],
  ])('ends a session already written by an earlier end %s: one row, as typed now', async (_case, earlierRowers) => {
    const session = startSession();
    const [earlier] = await new SessionDatabaseRepository().saveSessions([
      {
        id: session.id,
        boatId: 'boat-1',
        startDateTime: session.startDateTime,
        endDateTime: '2024-03-17T10:00',
        comment: 'avant',
        incidentId: 'incident-old',
        rowerIds: earlierRowers,
      },
    ]);
    expect(earlier).toBeNull();

    const [error, value] = await liveUseCase().execute(end(session, { incident: { checked: true, message: 'choc' } }));
    expect(error).toBeNull();
    expect(value).toBe('success');
    expect(useSessionStore.getState().findOngoingSessionByBoatId('boat-1')).toBeUndefined();
    const [incident] = useIncidentStore.getState().incidents;
    expect(host.sql('SELECT id, end_date_time, comment, incident_id FROM session')).toEqual([
      { id: session.id, end_date_time: '2024-03-17T10:15', comment: 'retour', incident_id: incident.id },
    ]);
    expect(host.sql('SELECT rower_id FROM session_rowers ORDER BY rower_id')).toEqual([
      { rower_id: 'rower-a' },
      { rower_id: 'rower-b' },
    ]);
  });

  it('ends a session whose start is not a date (damaged storage) as an unknown start', async () => {
    const session = startSession({ startDateTime: '' });
    expect(await liveUseCase().execute(end(session))).toEqual([null, 'success']);
    expect(useSessionStore.getState().session).toEqual([]);
    expect(host.sql('SELECT id, start_date_time, end_date_time FROM session')).toEqual([
      { id: session.id, start_date_time: 'NOT_FOUND', end_date_time: '2024-03-17T10:15' },
    ]);
  });

  // Paris, 27 October 2024: 03:00 summer time is 02:00 winter time, so 02:00 to 02:59 happen twice.
  it.each([
    [
      'a 02:10 end after a 02:30 start in the first 02 hour: the repeated 02:10',
      '2024-10-27T00:30:00.000Z',
      '2024-10-27T02:10',
      '2024-10-27T01:10:00.000Z',
    ],
    [
      'a 02:10 end after a 01:50 start: the first 02:10',
      '2024-10-26T23:50:00.000Z',
      '2024-10-27T02:10',
      '2024-10-27T00:10:00.000Z',
    ],
    [
      'a 02:40 end after a 02:30 start in the first 02 hour: the first 02:40',
      '2024-10-27T00:30:00.000Z',
      '2024-10-27T02:40',
      '2024-10-27T00:40:00.000Z',
    ],
    [
      'a 03:05 end after a 02:30 start in the repeated hour',
      '2024-10-27T01:30:00.000Z',
      '2024-10-27T03:05',
      '2024-10-27T02:05:00.000Z',
    ],
  ])('at the autumn change, reads %s', async (_case, startDateTime, endDateTime, endInstant) => {
    const session = startSession({ startDateTime, estimatedEndDateTime: undefined });
    expect(await liveUseCase().execute(end(session, { endDateTime, incident: { checked: true } }))).toEqual([
      null,
      'success',
    ]);
    expect(useIncidentStore.getState().incidents[0].datetime).toBe(endInstant);
    expect(host.sql('SELECT end_date_time FROM session')).toEqual([{ end_date_time: endDateTime }]);
  });

  it('at the autumn change, still refuses an end before the start in both its readings', async () => {
    const session = startSession({ startDateTime: '2024-10-27T01:30:00.000Z' });
    const [error] = await liveUseCase().execute(end(session, { endDateTime: '2024-10-27T02:10' }));
    expect(error?.code).toBe('END_DATE_BEFORE_START_DATE');
    expect(useSessionStore.getState().session).toEqual([session]);
  });

  it('still refuses, keeping the session on the water, when the logbook refuses a session it does not hold', async () => {
    const session = startSession();
    host.failWhen((c) => sqlOf(c).startsWith('insert into "session"'), 'database or disk is full');
    const [error] = await liveUseCase().execute(end(session));
    expect(error?.code).toBe('FAILED_TO_SAVE_SESSION');
    expect(useSessionStore.getState().session).toEqual([session]);
    expect(host.sql('SELECT count(*) AS n FROM session')).toEqual([{ n: 0 }]);
  });
});
