// The bulk-add dialogs: the button that opens one, and its body of a one-name-per-line text, the defaults the caller
// gives and the add button.
import { useState, type ReactNode } from 'react';
import { Plus } from 'lucide-react';
import { Button } from '@/shell/ui/button';
import { Dialog, DialogContent } from '@/shell/ui/dialog';
import { Label } from '@/shell/ui/label';

interface BulkAddFieldsProps {
  label: string;
  placeholder: string;
  text: string;
  onTextChange: (text: string) => void;
  /** The labelled selects of the values every added item gets. */
  children: ReactNode;
  addLabel: string;
  onAdd: () => void;
}

export function BulkAddFields(props: BulkAddFieldsProps) {
  const { label, placeholder, text, onTextChange, children, addLabel, onAdd } = props;
  return (
    <div className="flex flex-col gap-4">
      <Label className="flex flex-col gap-1">
        {label}
        <textarea
          rows={10}
          className="input mt-1 resize-y"
          placeholder={placeholder}
          value={text}
          onChange={(event) => onTextChange(event.target.value)}
        />
      </Label>
      {children}
      {/* The second click of a double click would find the text already emptied and report that nothing was added. */}
      <Button type="button" className="w-full" onClick={(event) => event.detail < 2 && onAdd()}>
        {addLabel}
      </Button>
    </div>
  );
}

export interface BulkAddDialogProps extends BulkAddFieldsProps {
  /** The opening button's text, which is also the dialog's title. */
  title: string;
}

/** The opening button and its dialog; whether it is open lives as long as the tab that holds it. */
export function BulkAddDialog({ title, ...fields }: BulkAddDialogProps) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button type="button" onClick={() => setOpen(true)}>
        <Plus aria-hidden className="mr-1 h-4 w-4" />
        {title}
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        {open && (
          <DialogContent title={title}>
            <BulkAddFields {...fields} />
          </DialogContent>
        )}
      </Dialog>
    </>
  );
}
