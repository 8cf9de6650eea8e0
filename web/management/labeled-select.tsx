// A select under its label, as the management forms and dialogs lay out their choices.
import type { ComponentProps } from 'react';
import { mergeClassNames } from '@/model/class-names';
import { Label } from '@/shell/ui/label';

export function LabeledSelect({ label, className, children, ...select }: ComponentProps<'select'> & { label: string }) {
  return (
    <Label className="flex flex-col gap-1">
      {label}
      <select className={mergeClassNames('input mt-1', className)} {...select}>
        {children}
      </select>
    </Label>
  );
}
