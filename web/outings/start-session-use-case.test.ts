// The start of a session against the real stores: each check in its order, each override, the level verdict.
import { beforeEach, describe, expect, it } from 'vitest';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useSessionStore } from '@/model/session-store';
import { boatLevelConfigStore } from '@/model/boat-level-config-store';
import { BoatType, type Boat, type Rower } from '@/model/types';
import { startSessionRepository } from './start-session-repository';
import {
  StartSessionUseCase,
  getLevelVerdict,
  getMissingRowersCount,
  isBadAmountOfRowers,
  getRowersAlreadyOnSession,
  type SessionToStart,
  type StartSessionParams,
} from './start-session-use-case';

const rowers: Rower[] = [
  { id: 'r-alice', name: 'Alice', category: 'Senior', type: 'competitor' },
  { id: 'r-bob', name: 'Bob', category: 'J14', type: 'recreational' },
  { id: 'r-chloe', name: 'Chloé', category: 'Senior', type: 'recreational' },
  { id: 'r-david', name: 'David' },
  { id: 'r-emma', name: 'Emma', category: 'J18', type: 'competitor' },
  { id: 'r-fred', name: 'Fred', category: 'Senior', type: 'competitor' },
  { id: 'r-gus', name: 'Gus', category: 'Senior', type: 'competitor' },
  { id: 'r-hugo', name: 'Hugo', category: 'Senior', type: 'competitor' },
  { id: 'r-ines', name: 'Inès', category: 'Senior', type: 'competitor' },
  { id: 'r-jules', name: 'Jules', category: 'J16', type: 'competitor' },
];
const qualified = ['r-alice', 'r-fred', 'r-gus', 'r-hugo', 'r-ines'];

const boats: Boat[] = [
  { id: 'b-1x', name: 'Skiff', isInMaintenance: false, type: BoatType.ONE_ROWER_COXLESS },
  { id: 'b-2x', name: 'Double', isInMaintenance: false, type: BoatType.TWO_ROWERS_COXLESS },
  { id: 'b-4x', name: 'Quatre', isInMaintenance: false, type: BoatType.FOUR_ROWERS_COXLESS },
  { id: 'b-8', name: 'Huit', isInMaintenance: false, type: BoatType.EIGHT_ROWERS_COXED },
  { id: 'b-other', name: 'Paddle', isInMaintenance: false, type: BoatType.OTHER },
  { id: 'b-none', name: 'Sans type', isInMaintenance: false },
];

const start = new Date(2024, 2, 17, 9, 0);
const minutes = (n: number) => new Date(start.getTime() + n * 60_000);

const input = (overrides: Partial<SessionToStart> = {}): SessionToStart => ({
  boatId: 'b-2x',
  rowersId: ['r-alice', 'r-fred'],
  startDatetime: start,
  routeId: null,
  comment: '',
  ...overrides,
});

const all: StartSessionParams = {
  ignoreRowersNumberError: true,
  ignoreRowersAlreadyOnSessionError: true,
  ignoreRowersLevelError: true,
};

const levels = () => boatLevelConfigStore.getState();
const requireLevel = (boatId: string, category: Rower['category'] | null, type: Rower['type'] | null = null) =>
  levels().upsertBoatLevelConfig(boatId, { minimalRowerCategory: category ?? null, minimalRowerType: type ?? null });
const setThresholds = (type: BoatType, alertFrom: number | null, blockFrom: number | null) =>
  levels().updateBoatTypeLevelConfigs(type, { alertFrom, blockFrom });

/** Puts a session with the given crew on the water. */
const putOnWater = (boatId: string, crew: string[]) =>
  useSessionStore.getState().startSession({
    boat: { id: boatId, name: 'Out' },
    route: null,
    rowers: rowers.filter((r) => crew.includes(r.id)),
    startDateTime: start.toISOString(),
    comment: '',
  });

const run = (sessionToStart: SessionToStart, params: StartSessionParams = {}) =>
  new StartSessionUseCase(startSessionRepository, levels()).execute({
    sessionToStart,
    params,
  });

beforeEach(() => {
  useClubOverviewStore.getState().reset();
  useSessionStore.getState().reset();
  levels().reset();
  useClubOverviewStore.getState().setClubOverview({
    club: { password: '' },
    boats: [
      ...boats,
      { id: 'b-old', name: 'Ancien', type: BoatType.ONE_ROWER_COXLESS, archivedAt: start.toISOString() },
    ],
    routes: [{ id: 'route-lac', name: 'Tour du lac' }],
    rowers,
  });
});

describe('the rule functions', () => {
  it.each([
    [0, { alertFrom: 1, blockFrom: 2 }, 'nothing'],
    [1, { alertFrom: 1, blockFrom: 2 }, 'alert'],
    [2, { alertFrom: 1, blockFrom: 2 }, 'block'],
    [5, { alertFrom: 1, blockFrom: 2 }, 'block'],
    [2, { alertFrom: 3, blockFrom: 2 }, 'block'],
    [9, { alertFrom: null, blockFrom: null }, 'nothing'],
    [3, { alertFrom: null, blockFrom: 3 }, 'block'],
    [2, { alertFrom: 1, blockFrom: null }, 'alert'],
  ] as const)('a count of %i against %j is %s', (count, config, verdict) => {
    expect(getLevelVerdict(count, config)).toBe(verdict);
  });

  it.each([
    [BoatType.FOUR_ROWERS_COXLESS, 3, 1],
    [BoatType.FOUR_ROWERS_COXLESS, 6, 0],
    [BoatType.EIGHT_ROWERS_COXED, 8, 1],
    [BoatType.OTHER, 0, 0],
    [undefined, 0, 0],
  ])('%s with %i rowers misses %i seats', (type, count, missing) => {
    expect(getMissingRowersCount(type, count)).toBe(missing);
  });

  it.each([
    [BoatType.ONE_ROWER_COXLESS, 2, true],
    [BoatType.EIGHT_ROWERS_COXED, 8, true],
    [BoatType.EIGHT_ROWERS_COXED, 9, false],
    [BoatType.OTHER, 7, false],
    [undefined, 7, false],
  ])('%s with %i rowers is a bad amount: %s', (type, count, bad) => {
    expect(isBadAmountOfRowers(count, { type })).toBe(bad);
  });

  it('finds the chosen rowers already out in the order they were given', () => {
    putOnWater('b-1x', ['r-bob', 'r-emma']);
    expect(getRowersAlreadyOnSession(['r-emma', 'r-alice', 'r-bob'], useSessionStore.getState().session)).toEqual([
      'r-emma',
      'r-bob',
    ]);
  });
});

describe('StartSessionUseCase', () => {
  it.each<[string, () => void, SessionToStart, StartSessionParams, string, Record<string, unknown> | undefined]>([
    [
      'an estimated end a minute before the start, whatever the options',
      () => {},
      input({ estimatedEndDatetime: minutes(-1) }),
      all,
      'INVALID_DATETIME',
      { startDatetime: start, estimatedEndDatetime: minutes(-1) },
    ],
    [
      'an estimated end before the start even for an unknown boat',
      () => {},
      input({ boatId: 'b-nowhere', estimatedEndDatetime: minutes(-1) }),
      {},
      'INVALID_DATETIME',
      expect.anything(),
    ],
    [
      'a 1x with two rowers',
      () => {},
      input({ boatId: 'b-1x', rowersId: ['r-alice', 'r-fred'] }),
      {},
      'BAD_AMOUNT_OF_ROWERS',
      { nbOfRowers: 2, boatRowersQuantity: 1, boatName: 'Skiff' },
    ],
    [
      'an 8+ with eight rowers (the cox counts)',
      () => {},
      input({ boatId: 'b-8', rowersId: rowers.slice(0, 8).map((r) => r.id) }),
      {},
      'BAD_AMOUNT_OF_ROWERS',
      { nbOfRowers: 8, boatRowersQuantity: 9, boatName: 'Huit' },
    ],
    [
      'unknown ids still count as rowers',
      () => {},
      input({ boatId: 'b-1x', rowersId: ['r-alice', 'r-ghost'] }),
      {},
      'BAD_AMOUNT_OF_ROWERS',
      { nbOfRowers: 2, boatRowersQuantity: 1, boatName: 'Skiff' },
    ],
    [
      'a rower already out, listed in club order',
      () => putOnWater('b-4x', ['r-bob', 'r-alice']),
      input({ rowersId: ['r-fred', 'r-bob', 'r-alice'], boatId: 'b-other' }),
      {},
      'ROWERS_ALREADY_ON_STARTED_SESSION',
      { alreadyOnSessionRowers: [rowers[0], rowers[1]] },
    ],
    [
      'too many rowers with one already out: the count comes first',
      () => putOnWater('b-4x', ['r-bob']),
      input({ boatId: 'b-1x', rowersId: ['r-bob', 'r-alice'] }),
      {},
      'BAD_AMOUNT_OF_ROWERS',
      expect.anything(),
    ],
    [
      'the count accepted, the rower already out follows',
      () => putOnWater('b-4x', ['r-bob']),
      input({ boatId: 'b-1x', rowersId: ['r-bob', 'r-alice'] }),
      { ignoreRowersNumberError: true },
      'ROWERS_ALREADY_ON_STARTED_SESSION',
      { alreadyOnSessionRowers: [rowers[1]] },
    ],
    [
      'an empty seat of a 4x with a requirement of nothing at default thresholds',
      () => requireLevel('b-4x', null, null),
      input({ boatId: 'b-4x', rowersId: ['r-alice', 'r-fred', 'r-gus'] }),
      { ignoreRowersNumberError: true },
      'INVALID_ROWERS_LEVEL',
      { nbOfInvalidRowers: 1, whatToDo: 'alert' },
    ],
    [
      'a block answered again to the count and rowers-out overrides',
      () => {
        requireLevel('b-2x', 'Senior');
        setThresholds(BoatType.TWO_ROWERS_COXLESS, 1, 2);
        putOnWater('b-4x', ['r-bob']);
      },
      input({ rowersId: ['r-bob', 'r-david', 'r-emma'] }),
      { ignoreRowersNumberError: true, ignoreRowersAlreadyOnSessionError: true },
      'INVALID_ROWERS_LEVEL',
      { nbOfInvalidRowers: 3, whatToDo: 'block' },
    ],
    [
      'a competitor-only boat refuses a recreational senior',
      () => requireLevel('b-2x', null, 'competitor'),
      input({ rowersId: ['r-alice', 'r-chloe'] }),
      {},
      'INVALID_ROWERS_LEVEL',
      { nbOfInvalidRowers: 1, whatToDo: 'alert' },
    ],
    [
      'an empty crew of a 1x with a requirement: the count first',
      () => requireLevel('b-1x', 'J10'),
      input({ boatId: 'b-1x', rowersId: [] }),
      {},
      'BAD_AMOUNT_OF_ROWERS',
      { nbOfRowers: 0, boatRowersQuantity: 1, boatName: 'Skiff' },
    ],
    [
      'an empty crew of a 1x, count accepted: the empty seat is a level alert',
      () => requireLevel('b-1x', 'J10'),
      input({ boatId: 'b-1x', rowersId: [] }),
      { ignoreRowersNumberError: true },
      'INVALID_ROWERS_LEVEL',
      { nbOfInvalidRowers: 1, whatToDo: 'alert' },
    ],
    [
      'an empty crew, every check accepted: no rower to record',
      () => requireLevel('b-1x', 'J10'),
      input({ boatId: 'b-1x', rowersId: [] }),
      all,
      'TECHNICAL_ERROR',
      undefined,
    ],
    [
      'a threshold map without the boat type falls back to its default',
      () => {
        requireLevel('b-4x', 'Senior');
        boatLevelConfigStore.setState({
          boatTypeLevelConfigs: { ONE_ROWER_COXLESS: { alertFrom: 1, blockFrom: null } },
        });
      },
      input({ boatId: 'b-4x', rowersId: ['r-alice', 'r-fred', 'r-gus', 'r-bob'] }),
      {},
      'INVALID_ROWERS_LEVEL',
      { nbOfInvalidRowers: 1, whatToDo: 'alert' },
    ],
  ])('%s', async (_name, setup, sessionToStart, params, code, details) => {
    setup();
    const before = useSessionStore.getState().session;
    const [error, value] = await run(sessionToStart, params);
    expect(value).toBeNull();
    expect(error?.code).toBe(code);
    expect(error?.details).toEqual(details);
    if (code !== 'TECHNICAL_ERROR') expect(error?.message).toBe(code);
    expect(useSessionStore.getState().session).toBe(before);
  });

  it.each([
    ['an unknown boat, whatever the options', input({ boatId: 'b-nowhere' }), all, 'BOAT_NOT_FOUND: BOAT_NOT_FOUND'],
    [
      'an unknown route, after every check',
      input({ routeId: 'route-nowhere' }),
      {},
      'ROUTE_NOT_FOUND: ROUTE_NOT_FOUND',
    ],
    ['no known rower', input({ boatId: 'b-other', rowersId: ['r-ghost'] }), {}, 'NO_ROWERS: NO_ROWERS'],
    [
      'a start that is no point in time',
      input({ boatId: 'b-other', startDatetime: new Date(NaN) }),
      {},
      expect.stringContaining('Invalid'),
    ],
  ])('answers TECHNICAL_ERROR for %s', async (_name, sessionToStart, params, message) => {
    const [error] = await run(sessionToStart, params);
    expect(error?.code).toBe('TECHNICAL_ERROR');
    expect(error?.message).toEqual(message);
    expect(useSessionStore.getState().session).toEqual([]);
  });

  // A 4x of which k of four chosen rowers are below Senior, thresholds 1 (alert) and 2 (block).
  it.each([
    [0, null],
    [1, 'alert'],
    [2, 'block'],
    [4, 'block'],
  ])('with %i non-qualified rowers at thresholds 1 and 2 the verdict is %s', async (k, verdict) => {
    requireLevel('b-4x', 'Senior');
    setThresholds(BoatType.FOUR_ROWERS_COXLESS, 1, 2);
    const crew = [...['r-bob', 'r-david', 'r-emma', 'r-jules'].slice(0, k), ...qualified].slice(0, 4);
    const [error] = await run(input({ boatId: 'b-4x', rowersId: crew }));
    if (verdict === null) expect(error).toBeNull();
    else expect(error?.details).toEqual({ nbOfInvalidRowers: k, whatToDo: verdict });
  });

  it.each([
    ['an estimated end equal to the start', input({ estimatedEndDatetime: start }), {}],
    ['a boat of type OTHER with any crew', input({ boatId: 'b-other', rowersId: ['r-bob', 'r-david', 'r-emma'] }), {}],
    ['a boat without type with any crew', input({ boatId: 'b-none', rowersId: ['r-bob'] }), {}],
    [
      'a 4x short of a rower without a level requirement',
      input({ boatId: 'b-4x', rowersId: qualified.slice(0, 3) }),
      {
        ignoreRowersNumberError: true,
      },
    ],
    ['a block skipped by the level override', input({ boatId: 'b-1x', rowersId: ['r-bob'] }), all],
    ['an archived boat found by id', input({ boatId: 'b-old', rowersId: ['r-alice'] }), {}],
  ])('starts %s', async (_name, sessionToStart, params) => {
    requireLevel('b-1x', 'Senior');
    setThresholds(BoatType.ONE_ROWER_COXLESS, null, 1);
    levels().upsertBoatLevelConfig('b-other', { minimalRowerCategory: 'Senior', minimalRowerType: 'competitor' });
    expect(await run(sessionToStart, params)).toEqual([null, true]);
    expect(useSessionStore.getState().getOngoingSessions()).toHaveLength(1);
  });

  it('records copies of the boat, route and rowers taken at the start', async () => {
    const [error] = await run(
      input({
        rowersId: ['r-fred', 'r-alice'],
        routeId: 'route-lac',
        estimatedEndDatetime: minutes(90),
        comment: '  vent  ',
      }),
    );
    expect(error).toBeNull();
    useClubOverviewStore.getState().updateRower('r-alice', { name: 'Alice Renamed' });
    const [session] = useSessionStore.getState().session;
    expect(session).toEqual({
      id: expect.stringMatching(/^session-/),
      boat: { id: 'b-2x', name: 'Double' },
      route: { id: 'route-lac', name: 'Tour du lac' },
      rowers: [rowers[0], rowers[5]],
      startDateTime: '2024-03-17T08:00:00.000Z',
      estimatedEndDateTime: '2024-03-17T09:30:00.000Z',
      comment: '  vent  ',
      endDateTime: null,
    });
  });

  it('records no estimated end and no route when none is given', async () => {
    await run(input({ routeId: '' }));
    const [session] = useSessionStore.getState().session;
    expect(session.route).toBeNull();
    expect('estimatedEndDateTime' in session).toBe(false);
  });

  it('refuses to start a boat that is already on the water, so a repeated start records nothing', async () => {
    expect(await run(input())).toEqual([null, true]);
    const [error] = await run(input({ rowersId: ['r-gus', 'r-hugo'] }));
    expect(error?.code).toBe('BOAT_ALREADY_ON_SESSION');
    expect(error?.message).toBe("Ce bateau est déjà sur l'eau.");
    expect(useSessionStore.getState().session).toHaveLength(1);
  });

  it('refuses, in French, a start that local storage cannot keep: nothing on the water, in memory or stored', async () => {
    const stored = localStorage.getItem('sessions');
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const write = localStorage.setItem.bind(localStorage);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation((key: string, value: string) => {
      if (key === 'sessions' && value.includes('"b-2x"'))
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      write(key, value);
    });
    const [refused] = await run(input());
    expect(refused?.code).toBe('SESSION_NOT_STORED');
    expect(refused?.message).toBe(
      "La sortie n'a pas pu être enregistrée : l'espace de stockage de l'application est plein ou inaccessible. Le bateau reste disponible.",
    );
    expect(useSessionStore.getState().session).toEqual([]);
    expect(useSessionStore.getState().findOngoingSessionByBoatId(input().boatId)).toBeUndefined();
    expect(localStorage.getItem('sessions')).toBe(stored);
    expect(error).toHaveBeenCalledWith('The session in progress could not be stored:', expect.any(DOMException));
    vi.restoreAllMocks();
  });

  it('refuses the second of two starts of one boat run at the same time', async () => {
    const results = await Promise.all([run(input()), run(input({ rowersId: ['r-gus', 'r-hugo'] }))]);
    expect(results.map(([e]) => e?.code ?? 'ok').sort()).toEqual(['BOAT_ALREADY_ON_SESSION', 'ok']);
    expect(useSessionStore.getState().session).toHaveLength(1);
  });
});
