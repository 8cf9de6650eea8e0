// The kit's text input: the form style class, full width, a small top margin.
// Every input prop and the element reference pass through; the caller's classes win.
import type { ComponentProps } from 'react';
import { mergeClassNames } from '@/model/class-names';

export function Input({ className, ...props }: ComponentProps<'input'>) {
  return <input className={mergeClassNames('input flex w-full mt-1', className)} {...props} />;
}
