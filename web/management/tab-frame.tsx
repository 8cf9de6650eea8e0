// The frame the management tabs share: a white panel with a steel-blue title bar, the toolbar's search field,
// the sticky group headers of the card grids and the cards' icon buttons, alone or opening a dialog.
import { useState, type ReactNode } from 'react';
import { Search } from 'lucide-react';
import { Dialog, DialogContent } from '@/shell/ui/dialog';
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
      <Search
        aria-hidden
        className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-gray-500"
      />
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

/** A group's header across its whole card grid, stuck to the top while its group scrolls under it. */
export function GroupHeader({ label }: { label: string }) {
  return (
    <h3 className="sticky top-0 z-10 col-span-full bg-gray-100 px-2 py-1 text-sm font-medium text-gray-900">{label}</h3>
  );
}

/** The 1-pixel grey line between a card's buttons. */
export function VerticalSeparator() {
  return <span aria-hidden className="h-12 w-px shrink-0 bg-gray-200" />;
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

/** A card's icon button that opens a dialog; the dialog's content is created afresh each time it opens. */
export function IconDialogButton({
  label,
  icon,
  title,
  className,
  children,
}: {
  label: string;
  icon: ReactNode;
  title: string;
  className?: string;
  children: (close: () => void) => ReactNode;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <IconButton label={label} onClick={() => setOpen(true)}>
        {icon}
      </IconButton>
      <Dialog open={open} onOpenChange={setOpen}>
        {open && (
          <DialogContent title={title} className={className}>
            {children(() => setOpen(false))}
          </DialogContent>
        )}
      </Dialog>
    </>
  );
}
