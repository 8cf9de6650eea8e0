import { afterEach, describe, expect, it, vi } from 'vitest';
import { createClubOverviewStore } from './club-overview-store';
import { createOnboardingStore } from './onboarding-store';
import { createSessionStore } from './session-store';
import { createIncidentStore } from './incident-store';
import { createBoatLevelConfigStore } from './boat-level-config-store';
import { unreadableKey } from './persisted-store';

const freshClub =
  '{"state":{"clubOverview":{"club":{"password":""},"boats":[],"routes":[],"rowers":[]},"coachNote":""},"version":0}';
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

  it('does not use a state of another version and overwrites it at once, its text kept aside first', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const text = JSON.stringify({ state: { clubOverview: storedClub, coachNote: 'x' }, version: 1 });
    const { state, stored } = restore(text);
    expect(state.clubOverview.boats).toEqual([]);
    expect(stored).toBe(freshClub);
    expect(error).toHaveBeenCalled();
    expect(localStorage.getItem(unreadableKey('clubOverview'))).toBe(text);
  });

  it('keeps nothing aside for a state of its own version', () => {
    restore(JSON.stringify({ state: { clubOverview: storedClub, coachNote: 'x' }, version: 0 }));
    expect(localStorage.getItem(unreadableKey('clubOverview'))).toBeNull();
  });

  it('keeps a text that is not JSON until the first update, and a copy of it aside under its own key', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = (localStorage.setItem('clubOverview', '{oops'), createClubOverviewStore());
    expect(store.getState().coachNote).toBe('');
    expect(localStorage.getItem('clubOverview')).toBe('{oops');
    store.getState().setCoachNote('hello');
    expect(JSON.parse(localStorage.getItem('clubOverview')!).state.coachNote).toBe('hello');
    expect(localStorage.getItem(unreadableKey('clubOverview'))).toBe('{oops');
  });

  it('keeps stored fields it does not know and never lets one replace an action', () => {
    const { state, stored } = restore(JSON.stringify({ state: { extra: 5, addBoat: 'x' }, version: 0 }));
    expect(typeof state.addBoat).toBe('function');
    expect(JSON.parse(stored!).state.extra).toBe(5);
  });

  it.each([
    [
      'clubOverview null',
      { clubOverview: null, coachNote: 'n' },
      { club: { password: '' }, boats: [], routes: [], rowers: [] },
    ],
    [
      'clubOverview a list',
      { clubOverview: [], coachNote: 'n' },
      { club: { password: '' }, boats: [], routes: [], rowers: [] },
    ],
    ['boats null', { clubOverview: { ...storedClub, boats: null }, coachNote: 'n' }, { ...storedClub, boats: [] }],
    ['rowers a record', { clubOverview: { ...storedClub, rowers: {} }, coachNote: 'n' }, { ...storedClub, rowers: [] }],
    [
      'club missing',
      { clubOverview: { boats: [], routes: [], rowers: [] }, coachNote: 'n' },
      { club: { password: '' }, boats: [], routes: [], rowers: [] },
    ],
    [
      'a boat that is null',
      { clubOverview: { ...storedClub, boats: [null, storedClub.boats[0]] }, coachNote: 'n' },
      storedClub,
    ],
    [
      'entries whose id or name is not a text',
      {
        clubOverview: {
          ...storedClub,
          boats: [{ id: 'b0', name: null }, storedClub.boats[0], { id: 7, name: 'Seven' }],
          rowers: [
            { id: 'r1', name: 42 },
            { id: 'r2', name: 'Ann', category: 'J18' },
          ],
          routes: [{ name: 'Lac' }, { id: 'route-1', name: 'Lac' }],
        },
        coachNote: 'n',
      },
      { ...storedClub, rowers: [{ id: 'r2', name: 'Ann', category: 'J18' }], routes: [{ id: 'route-1', name: 'Lac' }] },
    ],
    [
      'a boat of an unknown type',
      {
        clubOverview: {
          ...storedClub,
          boats: [{ id: 'b4', name: '400', type: 'FOUR_ROWERS', isInMaintenance: false }],
        },
        coachNote: 'n',
      },
      { ...storedClub, boats: [{ id: 'b4', name: '400', isInMaintenance: false }] },
    ],
    [
      'maintenance flags that are texts or no flag',
      {
        clubOverview: {
          ...storedClub,
          boats: [
            { id: 'b1', name: 'Un', isInMaintenance: 'false' },
            { id: 'b2', name: 'Deux', isInMaintenance: 'true' },
            { id: 'b3', name: 'Trois', isInMaintenance: 'oui' },
          ],
        },
        coachNote: 'n',
      },
      {
        ...storedClub,
        boats: [
          { id: 'b1', name: 'Un', isInMaintenance: false },
          { id: 'b2', name: 'Deux', isInMaintenance: true },
          { id: 'b3', name: 'Trois' },
        ],
      },
    ],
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
    ['onboarding-storage', createOnboardingStore, { isOnboarded: 'true' }, { isOnboarded: true }],
    ['onboarding-storage', createOnboardingStore, { isOnboarded: 'false' }, { isOnboarded: false }],
    ['onboarding-storage', createOnboardingStore, { isOnboarded: 'oui' }, { isOnboarded: false }],
    [
      'boatLevelConfigStore',
      createBoatLevelConfigStore,
      {
        boatTypeLevelConfigs: {
          // Thresholds the settings cannot write: 0, below 0, a fraction, more than the seats, a text.
          ONE_ROWER_COXLESS: { alertFrom: 0, blockFrom: 1 },
          TWO_ROWERS_COXED: { alertFrom: 1.5, blockFrom: 4 },
          FOUR_ROWERS_COXED: { alertFrom: -1, blockFrom: 5 },
          EIGHT_ROWERS_COXED: { alertFrom: 9, blockFrom: '2' },
          OTHER: { alertFrom: null, blockFrom: null },
          SCULL: { alertFrom: 0, blockFrom: null },
        },
        boatLevelConfigs: [],
      },
      {
        boatTypeLevelConfigs: {
          ONE_ROWER_COXLESS: { alertFrom: 1, blockFrom: 1 },
          TWO_ROWERS_COXED: { alertFrom: 1, blockFrom: null },
          FOUR_ROWERS_COXED: { alertFrom: 1, blockFrom: 5 },
          EIGHT_ROWERS_COXED: { alertFrom: 9, blockFrom: null },
          OTHER: { alertFrom: null, blockFrom: null },
          SCULL: { alertFrom: 0, blockFrom: null },
          TWO_ROWERS_COXLESS: { alertFrom: 1, blockFrom: null },
          FOUR_ROWERS_COXLESS: { alertFrom: 1, blockFrom: null },
        },
        boatLevelConfigs: [],
      },
    ],
  ] as const)('%s restores %j as %j', (key, make, state, expected) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem(key, JSON.stringify({ state, version: 0 }));
    const store = make();
    expect(JSON.parse(localStorage.getItem(key)!)).toEqual({ state: expected, version: 0 });
    expect(store.getState()).toMatchObject(expected);
  });

  /** A session in progress as the store writes it. */
  const storedSession = {
    id: 's1',
    rowers: [],
    route: null,
    boat: { id: 'b', name: 'B' },
    startDateTime: '2024-03-07T08:05:00.000Z',
    comment: '',
    endDateTime: null,
  };

  it('drops stored sessions without a boat instead of crashing the boat look-ups', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const good = storedSession;
    localStorage.setItem(
      'sessions',
      JSON.stringify({
        state: { session: [good, { id: 's2' }, null, { boat: { id: 'b' } }, { id: 's3', boat: { id: 4 } }] },
        version: 0,
      }),
    );
    const store = createSessionStore();
    expect(store.getState().session).toEqual([good]);
    expect(store.getState().findOngoingSessionByBoatId('b')?.id).toBe('s1');
  });

  it.each([
    [
      'a crew holding null and a rower named 42',
      { rowers: [null, { id: 'r1', name: 42 }, { id: 'r2', name: 'Ann' }] },
      { rowers: [{ id: 'r2', name: 'Ann' }] },
    ],
    ['a crew that is not a list', { rowers: 'Ann' }, { rowers: [] }],
    ['an estimated end "bientôt"', { estimatedEndDateTime: 'bientôt' }, {}],
    ['a start that is not a date', { startDateTime: 'hier' }, { startDateTime: '' }],
    ['a route that is not one', { route: 'Lac' }, { route: null }],
    ['a boat named null', { boat: { id: 'b', name: null } }, { boat: { id: 'b', name: '' } }],
    ['a comment that is not a text', { comment: 5 }, { comment: '' }],
    ['an end that is a text', { endDateTime: '2024-03-07T10:00:00.000Z' }, { endDateTime: null }],
  ])('repairs a stored session with %s and keeps it in progress', (_name, damage, repaired) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const session = {
      id: 's1',
      rowers: [{ id: 'r2', name: 'Ann' }],
      route: { id: 'route-1', name: 'Lac' },
      boat: { id: 'b', name: 'B' },
      startDateTime: '2024-03-07T08:05:00.000Z',
      estimatedEndDateTime: '2024-03-07T09:05:00.000Z',
      comment: '',
      endDateTime: null,
    };
    localStorage.setItem('sessions', JSON.stringify({ state: { session: [{ ...session, ...damage }] }, version: 0 }));
    const expected: Record<string, unknown> = { ...session, ...repaired };
    if (!('estimatedEndDateTime' in repaired) && 'estimatedEndDateTime' in damage) delete expected.estimatedEndDateTime;
    const store = createSessionStore();
    expect(store.getState().getOngoingSessions()).toEqual([expected]);
    expect(JSON.parse(localStorage.getItem('sessions')!).state.session).toEqual([expected]);
  });

  it('keeps one session per id: a copy is dropped, a different session gets an id of its own', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const session = storedSession;
    const other = { ...session, boat: { id: 'c', name: 'C' } };
    localStorage.setItem('sessions', JSON.stringify({ state: { session: [session, session, other] }, version: 0 }));
    const store = createSessionStore();
    const [first, second, ...rest] = store.getState().getOngoingSessions();
    expect([first, rest]).toEqual([session, []]);
    expect(second).toEqual({ ...other, id: expect.stringMatching(/^session-/) });
    expect(second.id).not.toBe(session.id);
    store.getState().removeSession(session.id);
    expect(store.getState().findOngoingSessionByBoatId('c')).toEqual(second);
  });

  it('drops stored incidents that are not records, so the lists of incidents still read the rest', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const good = { id: 'i1', message: 'm', sessionId: 's', datetime: '2024-03-07T10:00:00.000Z', boatId: 'b' };
    localStorage.setItem(
      'incidents',
      JSON.stringify({ state: { incidents: [null, good, 'x', 3, [], { id: 5 }] }, version: 0 }),
    );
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
