import { describe, expect, it, vi, afterEach } from 'vitest';
import { createClubOverviewStore } from './club-overview-store';
import { BoatType, RowerCategory, RowerType } from './types';

const stored = () => JSON.parse(localStorage.getItem('clubOverview')!);

afterEach(() => vi.useRealTimers());

describe('club overview store', () => {
  it('writes the stored form after each action, a boat without type becoming OTHER', () => {
    const store = createClubOverviewStore();
    store.getState().addBoat({ name: 'Swift' });
    store.getState().addBoat({ name: 'Hudson', type: BoatType.TWO_ROWERS_COXED });
    const [swift, hudson] = stored().state.clubOverview.boats;
    expect(swift).toEqual({ id: swift.id, name: 'Swift', isInMaintenance: false, type: 'OTHER' });
    expect(hudson.type).toBe('TWO_ROWERS_COXED');
    expect(localStorage.getItem('clubOverview')).toContain(
      `{"id":"${swift.id}","name":"Swift","isInMaintenance":false,"type":"OTHER"}`,
    );
  });

  it('archives a boat: gone from the list, still found by id, archivedAt last', () => {
    vi.useFakeTimers({ now: new Date('2024-03-07T08:05:00.000Z'), toFake: ['Date'] });
    const store = createClubOverviewStore();
    store.getState().addBoat({ name: 'Swift' });
    const id = store.getState().getAllBoats()[0].id;
    store.getState().archiveBoat(id);
    expect(store.getState().getAllBoats()).toEqual([]);
    expect(store.getState().getBoatById(id)?.archivedAt).toBe('2024-03-07T08:05:00.000Z');
    expect(Object.keys(stored().state.clubOverview.boats[0]).at(-1)).toBe('archivedAt');
  });

  it('adds rowers and routes with decimal ids, leaving empty category and type out', () => {
    const store = createClubOverviewStore();
    store.getState().addRower('Ann', '', '');
    store.getState().addRower('Bob', RowerCategory.J18, RowerType.COMPETITOR);
    store.getState().addRoute('Loop');
    const [ann, bob] = store.getState().getAllRowers();
    expect(ann).toEqual({ id: ann.id, name: 'Ann' });
    expect(bob).toMatchObject({ category: 'J18', type: 'competitor' });
    expect(ann.id).toMatch(/^0\.\d+$/);
    expect(Number(store.getState().getAllRoutes()[0].id)).toBeLessThan(1);
  });

  it('toggles a maintenance flag that was absent to true', () => {
    const store = createClubOverviewStore();
    store
      .getState()
      .setClubOverview({ club: { password: '' }, boats: [{ id: 'b1', name: 'B' }], routes: [], rowers: [] });
    store.getState().toggleBoatIsInMaintenance('b1');
    expect(store.getState().getBoatById('b1')?.isInMaintenance).toBe(true);
  });

  it('looks rowers up in the store order, without duplicates or unknown ids', () => {
    const store = createClubOverviewStore();
    const rowers = [
      { id: 'r1', name: 'A' },
      { id: 'r2', name: 'B', archivedAt: '2024-01-01T00:00:00.000Z' },
    ];
    store.getState().setClubOverview({ club: { password: '' }, boats: [], routes: [], rowers });
    expect(
      store
        .getState()
        .getRowersById(['r2', 'x', 'r1', 'r2'])
        .map((r) => r.id),
    ).toEqual(['r1', 'r2']);
  });

  it('overlays rower changes, a field given without value clearing it, and keeps unknown fields', () => {
    const store = createClubOverviewStore();
    const rower = { id: 'r1', name: 'A', category: RowerCategory.J14, type: RowerType.RECREATIONAL, note: 'kept' };
    store
      .getState()
      .setClubOverview({ club: { password: '' }, boats: [], routes: [], rowers: [rower, { id: 'r2', name: 'B' }] });
    const untouched = store.getState().clubOverview.rowers[1];
    store.getState().updateRower('r1', { category: undefined, type: RowerType.COMPETITOR });
    expect(store.getState().getRowerById('r1')).toEqual({ id: 'r1', name: 'A', type: 'competitor', note: 'kept' });
    expect(store.getState().clubOverview.rowers[1]).toBe(untouched);
  });

  it('writes even when an update changes nothing', () => {
    const store = createClubOverviewStore();
    localStorage.setItem('clubOverview', 'stale');
    store.getState().updateRowers([], { category: RowerCategory.J10 });
    expect(stored().version).toBe(0);
    localStorage.setItem('clubOverview', 'stale');
    store.getState().archiveRoute('nobody');
    expect(stored().state.clubOverview.routes).toEqual([]);
  });

  it('replaces the club without touching the note; reset empties both', () => {
    const store = createClubOverviewStore();
    store.getState().setCoachNote('Vent fort');
    store.getState().setClubOverview({ club: { password: 'h' }, boats: [], routes: [], rowers: [] });
    expect(store.getState().coachNote).toBe('Vent fort');
    store.getState().reset();
    expect(localStorage.getItem('clubOverview')).toBe(
      '{"state":{"clubOverview":{"club":{"password":""},"boats":[],"routes":[],"rowers":[]},"coachNote":""},"version":0}',
    );
  });
});
