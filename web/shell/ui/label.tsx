// A form label: small medium-weight text; a double click on its own text selects nothing.
// A caption and a control inside it form one field, so a click on the label reaches the control.
import type { ComponentProps } from 'react';
import * as LabelPrimitive from '@radix-ui/react-label';
import { mergeClassNames } from '@/model/class-names';

export function Label({ className, ...props }: ComponentProps<typeof LabelPrimitive.Root>) {
  return <LabelPrimitive.Root className={mergeClassNames('text-sm font-medium leading-none', className)} {...props} />;
}
