// Waiting signs: a turning ring, and the ring followed by a text.
import type { ComponentProps } from 'react';
import { mergeClassNames } from '@/model/class-names';

export function Spinner({ className, ...props }: ComponentProps<'svg'>) {
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      fill="none"
      viewBox="0 0 24 24"
      aria-hidden="true"
      className={mergeClassNames('-ml-1 mr-3 h-5 w-5 animate-spin text-black', className)}
      {...props}
    >
      <circle className="opacity-25" cx="12" cy="12" r="10" stroke="currentColor" strokeWidth="4" />
      <path
        className="opacity-75"
        fill="currentColor"
        d="M4 12a8 8 0 018-8V0C5.373 0 0 5.373 0 12h4zm2 5.291A7.962 7.962 0 014 12H0c0 3.042 1.135 5.824 3 7.938l3-2.647z"
      />
    </svg>
  );
}

interface LoaderProps {
  text?: string;
  className?: string;
}

export function Loader({ text = 'Chargement...', className }: LoaderProps) {
  return (
    <div role="status" className={mergeClassNames('flex items-center font-medium', className)}>
      <Spinner />
      {text}
    </div>
  );
}
