// The frame the management tabs share: a white panel with a steel-blue title bar, and the toolbar's search field.
import type { ReactNode } from 'react';
import { Search } from 'lucide-react';
import { Input } from '@/shell/ui/input';

export function TabFrame({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex h-full min-h-0 flex-col overflow-hidden rounded-md bg-white shadow">
      <header className="flex h-12 shrink-0 items-center bg-steel-blue-900 px-4">
        <h2 className="text-lg font-medium text-white">{title}</h2>
      </header>
      {children}
    </section>
  );
}

export function SearchField({
  value,
  onChange,
  placeholder,
}: {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
}) {
  return (
    <div className="relative min-w-0 flex-1">
      <Search aria-hidden className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-gray-500" />
      <Input
        type="search"
        aria-label={placeholder}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className="mt-0 pl-10"
      />
    </div>
  );
}

/** A square icon button of a card or chip, grey under the pointer. */
export function IconButton({
  label,
  onClick,
  children,
  className,
}: {
  label: string;
  onClick?: () => void;
  children: ReactNode;
  className?: string;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={onClick}
      className={`flex h-12 w-12 shrink-0 items-center justify-center hover:bg-gray-100 ${className ?? ''}`}
    >
      {children}
    </button>
  );
}
