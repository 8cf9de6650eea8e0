// The first-run flag, kept under "onboarding-storage"; the root shows the first-run page while it is false.
import { createPersistedStore } from './persisted-store';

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
    { name: 'onboarding-storage', storage },
  );
}

export const useOnboardingStore = createOnboardingStore();
