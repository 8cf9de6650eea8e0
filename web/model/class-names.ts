// One class list for a view element: clsx flattening, then tailwind-merge so later classes win.
// The style sheet's own background classes are groups of their own, so a background colour never drops them.
import { clsx, type ClassValue } from 'clsx';
import { extendTailwindMerge } from 'tailwind-merge';

export type { ClassValue };

const twMerge = extendTailwindMerge<'bg-pattern' | 'bg-radial-white'>({
  extend: {
    classGroups: {
      'bg-pattern': ['bg-pattern'],
      'bg-radial-white': ['bg-radial-white'],
    },
  },
});

export function mergeClassNames(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
