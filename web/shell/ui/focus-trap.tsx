// Keeps the keyboard inside one layer while it is shown: the focus moves in, Tab and Shift+Tab go round.
// The focus scope of a dialog under it pauses meanwhile; the layer's own element takes the given props.
import type { ReactElement, RefObject } from 'react';
import { FocusScope } from '@radix-ui/react-focus-scope';

interface FocusTrapProps {
  /** The layer's element, which gets the scope's handlers. */
  children: ReactElement;
  /** Takes the focus when the layer shows; the layer's first control when absent. */
  initialFocus?: RefObject<HTMLElement | null>;
  /** False when the layer's owner gives the focus back itself; else it goes back to where it was. */
  returnFocus?: boolean;
}

export function FocusTrap({ children, initialFocus, returnFocus = true }: FocusTrapProps) {
  return (
    <FocusScope
      asChild
      trapped
      loop
      onMountAutoFocus={(event) => {
        if (!initialFocus?.current) return;
        event.preventDefault();
        initialFocus.current.focus();
      }}
      onUnmountAutoFocus={(event) => {
        if (!returnFocus) event.preventDefault();
      }}
    >
      {children}
    </FocusScope>
  );
}
