import { describe, expect, it } from 'vitest';
import { createSessionStore } from './session-store';
import { createIncidentStore } from './incident-store';
import type { Incident } from './types';

const sessionOf = (boatId: string) => ({
  rowers: [],
  route: null,
  boat: { id: boatId, name: boatId },
  startDateTime: '2024-03-07T08:05:00.000Z',
  comment: '',
});

describe('session store', () => {
  it('starts sessions with new ids and stores them without absent fields', () => {
    const store = createSessionStore();
    store.getState().startSession({ ...sessionOf('b1'), id: 'given' });
    const [session] = store.getState().session;
    expect(session.id).toMatch(/^session-/);
    expect(session.id).toHaveLength(44);
    expect(localStorage.getItem('sessions')).toBe(
      `{"state":{"session":[{"id":"${session.id}","rowers":[],"route":null,"boat":{"id":"b1","name":"b1"},` +
        `"startDateTime":"2024-03-07T08:05:00.000Z","comment":"","endDateTime":null}]},"version":0}`,
    );
  });

  it('removes one session and no longer finds its boat', () => {
    const store = createSessionStore();
    store.getState().startSession(sessionOf('b1'));
    store.getState().startSession(sessionOf('b2'));
    const [first, second] = store.getState().session;
    store.getState().removeSession(first.id);
    expect(store.getState().getOngoingSessions()).toEqual([second]);
    expect(store.getState().findOngoingSessionByBoatId('b1')).toBeUndefined();
    expect(store.getState().findOngoingSessionByBoatId('b2')).toBe(second);
    expect(store.getState().getOngoingSession(second.id)).toBe(second);
  });
});

describe('incident store', () => {
  const incident = (id: string, datetime: string): Incident => ({
    id,
    message: 'm',
    sessionId: 's',
    datetime,
    boatId: 'b',
  });

  it('answers a new list latest first and never reorders its own list', () => {
    const store = createIncidentStore();
    store.getState().addIncident(incident('ten', '2024-03-07T10:00:00.000Z'));
    store.getState().addIncident(incident('nine', '2024-03-07T09:00:00.000Z'));
    const own = store.getState().incidents;
    expect(own.map((i) => i.id)).toEqual(['nine', 'ten']);
    const sorted = store.getState().getIncidents();
    expect(sorted.map((i) => i.id)).toEqual(['ten', 'nine']);
    expect(sorted).not.toBe(own);
    expect(store.getState().incidents.map((i) => i.id)).toEqual(['nine', 'ten']);
    expect(
      store
        .getState()
        .getIncidentsByBoatId('b')
        .map((i) => i.id),
    ).toEqual(['nine', 'ten']);
    expect(JSON.parse(localStorage.getItem('incidents')!).state.incidents.map((i: Incident) => i.id)).toEqual([
      'nine',
      'ten',
    ]);
  });

  it('keeps the store order for equal instants', () => {
    const store = createIncidentStore();
    store.getState().addIncident(incident('a', '2024-03-07T10:00:00.000Z'));
    store.getState().addIncident(incident('b', '2024-03-07T11:00:00.000+01:00'));
    expect(
      store
        .getState()
        .getIncidents()
        .map((i) => i.id),
    ).toEqual(['b', 'a']);
    expect(store.getState().getIncident('a')?.id).toBe('a');
  });
});
