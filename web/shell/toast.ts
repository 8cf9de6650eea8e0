// The one way screens tell the user how an action went: success, warning and error toasts.
// Sonner draws them; the root mounts `Toaster` once, at the bottom centre with a close button,
// each kind in its own colours.
import { createElement } from 'react';
import { toast as sonnerToast, Toaster as SonnerToaster } from 'sonner';
import { LIVE_ABOVE_PAGE } from './beneath-layer';

export const toast = {
  success: (text: string) => sonnerToast.success(text),
  warning: (text: string) => sonnerToast.warning(text),
  error: (text: string) => sonnerToast.error(text),
};

/** Above every layer: a full-window dialog leaves the toasts alive. */
export function Toaster() {
  const toaster = createElement(SonnerToaster, {
    position: 'bottom-center',
    closeButton: true,
    richColors: true,
    // Sonner's own names are English: the region with its shortcut, and each close button.
    customAriaLabel: 'Notifications (Alt+T)',
    toastOptions: { closeButtonAriaLabel: 'Fermer la notification' },
  });
  return createElement('div', { [LIVE_ABOVE_PAGE]: '' }, toaster);
}
