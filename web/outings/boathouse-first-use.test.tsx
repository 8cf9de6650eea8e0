// The Boathouse's dialogs when their code is not loaded yet: each test imports a fresh page, so the press, the tap
// or the key that opens a dialog is also the page's first use.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { BoatType } from '@/model/types';

const rowers = [{ id: 'r-alice', name: 'Alice', category: 'Senior' as const }];
const boats = [
  { id: 'b-skiff', name: 'Skiff', isInMaintenance: false, type: BoatType.ONE_ROWER_COXLESS },
  { id: 'b-double', name: 'Double', isInMaintenance: false, type: BoatType.TWO_ROWERS_COXED },
];

/** A Boathouse whose modules (the lazy dialogs' state, the stores) are loaded afresh, with Double on the water. */
async function freshBoathouse() {
  vi.resetModules();
  const [{ BoathousePage }, { useClubOverviewStore }, { useSessionStore }] = await Promise.all([
    import('./boathouse-page'),
    import('@/model/club-overview-store'),
    import('@/model/session-store'),
  ]);
  useClubOverviewStore.getState().setClubOverview({ club: { password: '' }, boats, routes: [], rowers });
  useSessionStore.getState().startSession({
    boat: { id: 'b-double', name: 'Double' },
    route: null,
    rowers,
    startDateTime: new Date(2024, 2, 17, 8, 0).toISOString(),
    comment: '',
  });
  render(<BoathousePage />);
}

const card = (panel: string, boat: string) =>
  within(screen.getByRole('region', { name: panel })).getByRole('button', { name: new RegExp(`^${boat}`) });

const available = 'Bateaux disponibles';
const onWater = "Bateaux en cours d'utilisation";
const start = { title: 'Commencer une sortie', firstField: 'Bateau' };
const end = { title: 'Terminer une sortie', firstField: 'Date et heure de la fin' };

type User = ReturnType<typeof userEvent.setup>;
const tap = (user: User, target: HTMLElement) => user.pointer({ keys: '[TouchA]', target });
const enter = async (user: User, target: HTMLElement) => {
  target.focus();
  await user.keyboard('{Enter}');
};

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ['Date'] });
  vi.setSystemTime(new Date(2024, 2, 17, 9, 5));
});

afterEach(() => vi.useRealTimers());

describe('a Boathouse dialog opened as the page is first used', () => {
  it.each([
    ['a tap', available, 'Skiff', start, tap],
    ['a click', available, 'Skiff', start, (user: User, target: HTMLElement) => user.click(target)],
    ['Enter on the focused card', available, 'Skiff', start, enter],
    ['a tap', onWater, 'Double', end, tap],
    ['Enter on the focused card', onWater, 'Double', end, enter],
  ])('opens at %s on %s / %s, with the focus on its first field', async (_, panel, boat, opened, press) => {
    await freshBoathouse();
    const user = userEvent.setup();
    await press(user, card(panel, boat));
    const dialog = await screen.findByRole('dialog', { name: opened.title });
    // Testing Library's wait, 10 s here: on a loaded machine the focus can come after vi.waitFor's one second.
    await waitFor(() => expect(within(dialog).getByLabelText(opened.firstField)).toHaveFocus());
  });
});
