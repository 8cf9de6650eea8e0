// The page shown, kept in memory only: every start of the page begins on the boathouse.
// The root reads it to pick the page; the bottom bar's buttons change it.
import { create } from 'zustand';

export type PageKey = 'boathouse' | 'logbook' | 'parameters';

interface NavigationState {
  navigation: { page: PageKey };
  setPage: (page: PageKey) => void;
}

export const useNavigationStore = create<NavigationState>()((set) => ({
  navigation: { page: 'boathouse' },
  setPage: (page) => set((state) => ({ navigation: { ...state.navigation, page } })),
}));
