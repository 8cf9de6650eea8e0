import { afterEach, describe, expect, it, vi } from 'vitest';
import { createClubOverviewStore } from './club-overview-store';
import { createOnboardingStore } from './onboarding-store';
import { createSessionStore } from './session-store';
import { createIncidentStore } from './incident-store';
import { createBoatLevelConfigStore } from './boat-level-config-store';

const freshClub = '{"state":{"clubOverview":{"club":{"password":""},"boats":[],"routes":[],"rowers":[]},"coachNote":""},"version":0}';
const storedClub = { club: { password: 'ab' }, boats: [{ id: 'boat-1', name: 'Swift' }], routes: [], rowers: [] };

afterEach(() => vi.restoreAllMocks());

describe('first start', () => {
  it('writes the initial envelope of every store before any action', () => {
    createClubOverviewStore();
    createSessionStore();
    createIncidentStore();
    createOnboardingStore();
    createBoatLevelConfigStore();
    expect(localStorage.getItem('clubOverview')).toBe(freshClub);
    expect(localStorage.getItem('sessions')).toBe('{"state":{"session":[]},"version":0}');
    expect(localStorage.getItem('incidents')).toBe('{"state":{"incidents":[]},"version":0}');
    expect(localStorage.getItem('onboarding-storage')).toBe('{"state":{"isOnboarded":false},"version":0}');
    const level = '{"alertFrom":1,"blockFrom":null}';
    expect(localStorage.getItem('boatLevelConfigStore')).toBe(
      `{"state":{"boatTypeLevelConfigs":{"ONE_ROWER_COXLESS":${level},"TWO_ROWERS_COXLESS":${level},` +
        `"TWO_ROWERS_COXED":${level},"FOUR_ROWERS_COXLESS":${level},"FOUR_ROWERS_COXED":${level},` +
        `"EIGHT_ROWERS_COXED":${level}},"boatLevelConfigs":[]},"version":0}`,
    );
  });
});

describe('restoring the club overview store', () => {
  const restore = (text: string) => {
    localStorage.setItem('clubOverview', text);
    const store = createClubOverviewStore();
    return { state: store.getState(), stored: localStorage.getItem('clubOverview') };
  };

  it.each([
    ['no coachNote member', { state: { clubOverview: storedClub }, version: 0 }, storedClub, ''],
    ['no version member', { state: { clubOverview: storedClub, coachNote: 'n' } }, storedClub, 'n'],
    ['version that is not a number', { state: { coachNote: 'n' }, version: '1' }, undefined, 'n'],
    ['no state member', { version: 0 }, undefined, ''],
    ['null', null, undefined, ''],
    ['false', false, undefined, ''],
    ['zero', 0, undefined, ''],
    ['empty text', '', undefined, ''],
  ])('%s', (_name, value, club, note) => {
    const { state, stored } = restore(JSON.stringify(value));
    expect(state.clubOverview).toEqual(club ?? { club: { password: '' }, boats: [], routes: [], rowers: [] });
    expect(state.coachNote).toBe(note);
    expect(JSON.parse(stored!)).toEqual({ state: { clubOverview: state.clubOverview, coachNote: note }, version: 0 });
  });

  it('does not use a state of another version and overwrites it at once', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { state, stored } = restore(JSON.stringify({ state: { clubOverview: storedClub, coachNote: 'x' }, version: 1 }));
    expect(state.clubOverview.boats).toEqual([]);
    expect(stored).toBe(freshClub);
    expect(error).toHaveBeenCalled();
  });

  it('keeps a text that is not JSON until the first update', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = (localStorage.setItem('clubOverview', '{oops'), createClubOverviewStore());
    expect(store.getState().coachNote).toBe('');
    expect(localStorage.getItem('clubOverview')).toBe('{oops');
    store.getState().setCoachNote('hello');
    expect(JSON.parse(localStorage.getItem('clubOverview')!).state.coachNote).toBe('hello');
  });

  it('keeps stored fields it does not know and never lets one replace an action', () => {
    const { state, stored } = restore(JSON.stringify({ state: { extra: 5, addBoat: 'x' }, version: 0 }));
    expect(typeof state.addBoat).toBe('function');
    expect(JSON.parse(stored!).state.extra).toBe(5);
  });

  it.each([
    ['clubOverview null', { clubOverview: null, coachNote: 'n' }, { club: { password: '' }, boats: [], routes: [], rowers: [] }],
    ['clubOverview a list', { clubOverview: [], coachNote: 'n' }, { club: { password: '' }, boats: [], routes: [], rowers: [] }],
    ['boats null', { clubOverview: { ...storedClub, boats: null }, coachNote: 'n' }, { ...storedClub, boats: [] }],
    ['rowers a record', { clubOverview: { ...storedClub, rowers: {} }, coachNote: 'n' }, { ...storedClub, rowers: [] }],
    ['club missing', { clubOverview: { boats: [], routes: [], rowers: [] }, coachNote: 'n' }, { club: { password: '' }, boats: [], routes: [], rowers: [] }],
    ['a boat that is null', { clubOverview: { ...storedClub, boats: [null, storedClub.boats[0]] }, coachNote: 'n' }, storedClub],
  ])('falls back per field when the stored %s, and logs it', (_name, state, club) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const restored = restore(JSON.stringify({ state, version: 0 }));
    expect(restored.state.clubOverview).toEqual(club);
    expect(restored.state.coachNote).toBe('n');
    expect(() => restored.state.getAllBoats()).not.toThrow();
    expect(warn).toHaveBeenCalled();
  });

  it('falls back when coachNote is not a text', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { state } = restore(JSON.stringify({ state: { clubOverview: storedClub, coachNote: null }, version: 0 }));
    expect(state.coachNote).toBe('');
    expect(state.clubOverview).toEqual(storedClub);
  });
});

describe('restoring the other stores', () => {
  it.each([
    ['sessions', createSessionStore, { session: null }, { session: [] }],
    ['sessions', createSessionStore, { session: 'x' }, { session: [] }],
    ['incidents', createIncidentStore, { incidents: null }, { incidents: [] }],
    ['incidents', createIncidentStore, { incidents: {} }, { incidents: [] }],
    ['onboarding-storage', createOnboardingStore, { isOnboarded: null }, { isOnboarded: false }],
    ['onboarding-storage', createOnboardingStore, { isOnboarded: true }, { isOnboarded: true }],
  ] as const)('%s restores %j as %j', (key, make, state, expected) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem(key, JSON.stringify({ state, version: 0 }));
    const store = make();
    expect(JSON.parse(localStorage.getItem(key)!)).toEqual({ state: expected, version: 0 });
    expect(store.getState()).toMatchObject(expected);
  });

  it('drops stored sessions without a boat instead of crashing the boat look-ups', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const good = { id: 's1', rowers: [], route: null, boat: { id: 'b', name: 'B' }, startDateTime: 'x', comment: '', endDateTime: null };
    localStorage.setItem('sessions', JSON.stringify({ state: { session: [good, { id: 's2' }, null] }, version: 0 }));
    const store = createSessionStore();
    expect(store.getState().session).toEqual([good]);
    expect(store.getState().findOngoingSessionByBoatId('b')?.id).toBe('s1');
  });

  it('drops stored incidents that are not records, so the lists of incidents still read the rest', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const good = { id: 'i1', message: 'm', sessionId: 's', datetime: '2024-03-07T10:00:00.000Z', boatId: 'b' };
    localStorage.setItem('incidents', JSON.stringify({ state: { incidents: [null, good, 'x', 3, []] }, version: 0 }));
    const store = createIncidentStore();
    expect(store.getState().getIncidents()).toEqual([good]);
    expect(store.getState().getIncidentsByBoatId('b')).toEqual([good]);
    expect(JSON.parse(localStorage.getItem('incidents')!).state.incidents).toEqual([good]);
  });
});

describe('storage failures', () => {
  it('works in memory and warns at each update when storage cannot be reached', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = createOnboardingStore(() => {
      throw new Error('denied');
    });
    store.getState().setOnboarded(true);
    expect(store.getState().isOnboarded).toBe(true);
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it('throws out of the action after the state changed when a write is refused', () => {
    const store = createOnboardingStore();
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    expect(() => store.getState().setOnboarded(true)).toThrow('QuotaExceededError');
    setItem.mockRestore();
    expect(store.getState().isOnboarded).toBe(true);
    expect(localStorage.getItem('onboarding-storage')).toBe('{"state":{"isOnboarded":false},"version":0}');
  });
});
