// A yes-or-no question in a modal alert dialog, entirely held by its caller.
// No open-change callback: Escape and presses outside do nothing; the caller closes it.
import type { ReactElement, ReactNode } from 'react';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from './alert-dialog';

interface ConfirmDialogProps {
  title: ReactNode;
  description: ReactNode;
  isOpen: boolean;
  cancelElement: ReactElement;
  confirmElement: ReactElement;
}

export function ConfirmDialog({ title, description, isOpen, cancelElement, confirmElement }: ConfirmDialogProps) {
  return (
    <AlertDialog open={isOpen}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{title}</AlertDialogTitle>
          <AlertDialogDescription>{description}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel asChild>{cancelElement}</AlertDialogCancel>
          <AlertDialogAction asChild>{confirmElement}</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
