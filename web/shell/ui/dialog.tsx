// The application dialog: a panel with a steel-blue header, a close control and a scrolling body.
// It never closes on a press or focus outside; Escape and the close control ask it to close.
import { useCallback, useId, useRef, type ComponentProps, type ReactNode } from 'react';
import * as DialogPrimitive from '@radix-ui/react-dialog';
import { mergeClassNames } from '@/model/class-names';
import { useBlurBeneath } from '@/shell/beneath-layer';

/** The close control's solid cross, 20 by 20, drawn in the text colour. */
function CrossIcon() {
  return (
    <svg viewBox="0 0 20 20" className="h-5 w-5 text-white" aria-hidden="true">
      <path d="M5.75 5.75l8.5 8.5m0-8.5l-8.5 8.5" stroke="currentColor" strokeWidth={1.5} strokeLinecap="round" />
    </svg>
  );
}

interface DialogProps {
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  modal?: boolean;
  children?: ReactNode;
}

/**
 * An open list inside the dialog (a searchable select's menu) folds on Escape by itself. The dialog
 * hears Escape first, and must leave the key unmarked for the list, so it ignores the request instead.
 */
const isInOpenList = (element: Element | null) => element?.closest('[aria-expanded="true"]') != null;

export function Dialog({ modal = true, onOpenChange, ...props }: DialogProps) {
  const change = onOpenChange
    ? (open: boolean) => {
        if (!open && isInOpenList(document.activeElement)) return;
        onOpenChange(open);
      }
    : undefined;
  return <DialogPrimitive.Root modal={modal} onOpenChange={change} {...props} />;
}

export const DialogTrigger = DialogPrimitive.Trigger;
export const DialogClose = DialogPrimitive.Close;

/** Where dialog panels go: the root's own portal element when it has one, else the end of the body. */
function portalContainer(): HTMLElement | undefined {
  return document.getElementById('dialog-portal-root') ?? undefined;
}

export function DialogPortal(props: ComponentProps<typeof DialogPrimitive.Portal>) {
  return <DialogPrimitive.Portal container={portalContainer()} {...props} />;
}

/** Links a panel to its overlay: each is drawn in its own portal. */
const OVERLAY = 'data-dialog-overlay';
const PANEL = 'data-dialog-panel';

/**
 * A modal dialog's elements, its overlay first; none for a dialog without an overlay. The overlay is in the
 * document by the time its panel's ref is set.
 */
function dialogOf(panel: HTMLElement): Element[] {
  const link = panel.getAttribute(PANEL);
  const overlays = Array.from(panel.ownerDocument.querySelectorAll(`[${OVERLAY}]`));
  const overlay = overlays.find((element) => element.getAttribute(OVERLAY) === link);
  return overlay ? [overlay, panel] : [];
}

// Radix draws the overlay only while the dialog is modal.
export function DialogOverlay({ className, ...props }: ComponentProps<typeof DialogPrimitive.Overlay>) {
  return (
    <DialogPrimitive.Overlay
      className={mergeClassNames(
        'fixed inset-0 z-50',
        'data-[state=open]:animate-in data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=open]:fade-in-0',
        className,
      )}
      {...props}
    />
  );
}

export function DialogHeader({ className, ...props }: ComponentProps<'div'>) {
  return (
    <div
      className={mergeClassNames(
        'flex w-full items-center justify-between gap-4 bg-gradient-to-r from-steel-blue-800 to-steel-blue-600 px-6 py-4',
        className,
      )}
      {...props}
    />
  );
}

export function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return (
    <DialogPrimitive.Title
      className={mergeClassNames('text-lg font-semibold leading-none tracking-tight text-gray-100', className)}
      {...props}
    />
  );
}

export function DialogDescription({ className, ...props }: ComponentProps<typeof DialogPrimitive.Description>) {
  return <DialogPrimitive.Description className={mergeClassNames('text-sm text-gray-100', className)} {...props} />;
}

interface DialogContentProps {
  title?: ReactNode;
  subtitle?: ReactNode;
  className?: string;
  children?: ReactNode;
  /** False while the dialog must stay: Escape and the close control do nothing. */
  dismissible?: boolean;
}

const fieldSelector = 'input:not([type="hidden"]), select, textarea';
const controlSelector = `${fieldSelector}, button, a[href], [tabindex]`;

const canTakeFocus = (element: HTMLElement) =>
  element.tabIndex >= 0 && !element.hidden && !element.matches(':disabled') && element.closest('[inert]') === null;

/** Where the keyboard starts in a dialog: its first field, else its body's first control, else the panel. */
function initialFocusOf(body: HTMLElement | null): HTMLElement | null {
  if (!body) return null;
  const controls = Array.from(body.querySelectorAll<HTMLElement>(controlSelector)).filter(canTakeFocus);
  return controls.find((control) => control.matches(fieldSelector)) ?? controls[0] ?? null;
}

export function DialogContent({
  title = 'Title',
  subtitle,
  className,
  children,
  dismissible = true,
}: DialogContentProps) {
  const keepOpen = (event: Event) => event.preventDefault();
  const body = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const link = useId();
  // What lies under a modal dialog (the page, a lower dialog) is blurred while it shows, sharpens as its overlay
  // starts fading out, and blurs again if the dialog opens meanwhile (the same elements). A ref given to the
  // overlay does not reach its element through the primitive, so the panel's finds it and hears its fades.
  const [blurring, letGo] = useBlurBeneath(dialogOf);
  const stopHearing = useRef(() => {});
  const setPanel = useCallback(
    (element: HTMLDivElement | null) => {
      panel.current = element;
      blurring(element);
      stopHearing.current();
      stopHearing.current = () => {};
      const overlay = element ? dialogOf(element)[0] : undefined;
      if (!(overlay instanceof HTMLElement)) return;
      const onFade = (event: Event) => {
        if (event.target !== overlay) return;
        if (overlay.dataset.state === 'closed') letGo();
        else blurring(element);
      };
      overlay.addEventListener('animationstart', onFade);
      stopHearing.current = () => overlay.removeEventListener('animationstart', onFade);
    },
    [blurring, letGo],
  );
  // The control that had the focus when the dialog opened, past the administrator's prompt if one came first.
  const opener = useRef<HTMLElement | null>(null);
  return (
    <DialogPortal>
      <DialogOverlay {...{ [OVERLAY]: link }} />
      <DialogPrimitive.Content
        ref={setPanel}
        {...{ [PANEL]: link }}
        // Never the close control first: the first blank typed into the dialog would close it.
        onOpenAutoFocus={(event) => {
          const active = document.activeElement;
          opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
          event.preventDefault();
          (initialFocusOf(body.current) ?? panel.current)?.focus();
        }}
        // The primitive would give the focus to a trigger of its own, which these dialogs do not use.
        onCloseAutoFocus={(event) => {
          event.preventDefault();
          if (opener.current?.isConnected) opener.current.focus();
          opener.current = null;
        }}
        onPointerDownOutside={keepOpen}
        onInteractOutside={keepOpen}
        onFocusOutside={keepOpen}
        onEscapeKeyDown={(event) => {
          if (!dismissible) event.preventDefault();
        }}
        {...(subtitle === undefined ? { 'aria-describedby': undefined } : {})}
        className={mergeClassNames(
          'dialog-frame dialog-animation fixed z-50 w-[48rem] max-w-[calc(100vw-4rem)]',
          'overflow-y-auto overflow-x-hidden border bg-white opacity-100 shadow-lg outline-none sm:rounded-lg',
          className,
        )}
      >
        {/* The positioning context of all that scrolls, so an overlay in the body covers all of it. */}
        <div className="relative">
          <DialogHeader>
            <div className="flex flex-col gap-1">
              <DialogTitle>{title}</DialogTitle>
              {subtitle !== undefined && <DialogDescription>{subtitle}</DialogDescription>}
            </div>
            <DialogClose
              disabled={!dismissible}
              className="rounded-sm border border-white/10 bg-white/5 p-2 opacity-90 hover:opacity-100 disabled:cursor-not-allowed disabled:opacity-50"
            >
              <CrossIcon />
              <span className="sr-only">Close</span>
            </DialogClose>
          </DialogHeader>
          <div ref={body} className="p-6">
            {children}
          </div>
        </div>
      </DialogPrimitive.Content>
    </DialogPortal>
  );
}

interface ControlledDialogProps extends DialogContentProps {
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  modal?: boolean;
}

export function ControlledDialog({ open, onOpenChange, modal = false, ...content }: ControlledDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange} modal={modal}>
      <DialogContent {...content} />
    </Dialog>
  );
}
