// The first-run flag, kept under "onboarding-storage"; the root shows the first-run page while it is false.
import { createPersistedStore, readFlagText } from './persisted-store';

interface OnboardingState {
  isOnboarded: boolean;
  setOnboarded: (flag: boolean) => void;
}

export function createOnboardingStore(storage?: () => Storage) {
  return createPersistedStore<OnboardingState>(
    (set) => ({
      isOnboarded: false,
      setOnboarded: (flag) => set({ isOnboarded: flag }),
    }),
    // A flag stored as the text "true" is still the flag: an onboarded club must not see the first run again.
    { name: 'onboarding-storage', storage, readers: { isOnboarded: readFlagText } },
  );
}

export const useOnboardingStore = createOnboardingStore();
