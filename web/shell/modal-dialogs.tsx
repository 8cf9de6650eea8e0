// Alert, confirm and prompt dialogs that any code can open with one call and await.
// Each host, once mounted by the root, puts its opening function into the slot of its kind.
import {
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentProps,
  type FormEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { createPortal, flushSync } from 'react-dom';
import { DismissableLayer } from '@radix-ui/react-dismissable-layer';
import { blurBeneath, inertBeneath, LIVE_ABOVE_PAGE } from './beneath-layer';
import { Button } from './ui/button';
import { FocusTrap } from './ui/focus-trap';

interface AlertRequest {
  message: string;
}
interface ConfirmRequest {
  message: string;
}
interface PromptRequest {
  message: string;
  defaultValue?: string;
}

type Opener<Request, Answer> = (request: Request) => Promise<Answer>;

const slots: {
  alert: Opener<AlertRequest, void> | null;
  confirm: Opener<ConfirmRequest, boolean> | null;
  prompt: Opener<PromptRequest, string | null> | null;
} = { alert: null, confirm: null, prompt: null };

export function openAlertModal(request: AlertRequest): Promise<void> {
  return slots.alert ? slots.alert(request) : Promise.reject(new Error('Alert function not set'));
}

export function openConfirmModal(request: ConfirmRequest): Promise<boolean> {
  return slots.confirm ? slots.confirm(request) : Promise.reject(new Error('Confirm function not set'));
}

export function openPromptModal(request: PromptRequest): Promise<string | null> {
  return slots.prompt ? slots.prompt(request) : Promise.reject(new Error('Prompt function not set'));
}

export function showAlert(message: string): Promise<void> {
  return openAlertModal({ message });
}

export function showConfirm(message: string): Promise<boolean> {
  return openConfirmModal({ message });
}

export function showPrompt(message: string, defaultValue?: string): Promise<string | null> {
  return openPromptModal({ message, defaultValue });
}

/**
 * One request at a time: a new request replaces the shown one, whose promise then never settles.
 * Registers the opener in its slot while mounted. The focus goes back to where it was when the first
 * request came, before the answer is handed on: a dialog the caller opens next finds it there.
 */
function useModalRequest<Kind extends keyof typeof slots, Request, Answer>(
  kind: Kind,
  onOpen?: (request: Request) => void,
) {
  const [request, setRequest] = useState<Request | null>(null);
  const pending = useRef<((answer: Answer) => void) | null>(null);
  const focusBefore = useRef<HTMLElement | null>(null);
  const onOpenRef = useRef(onOpen);
  onOpenRef.current = onOpen;

  useEffect(() => {
    const opener: Opener<Request, Answer> = (next) =>
      new Promise<Answer>((resolve) => {
        if (!pending.current) {
          const active = document.activeElement;
          focusBefore.current = active instanceof HTMLElement && active !== document.body ? active : null;
        }
        pending.current = resolve;
        onOpenRef.current?.(next);
        setRequest(next);
      });
    (slots as Record<string, unknown>)[kind] = opener;
    return () => {
      if ((slots as Record<string, unknown>)[kind] === opener) (slots as Record<string, unknown>)[kind] = null;
    };
  }, [kind]);

  const answer = (value: Answer) => {
    const resolve = pending.current;
    const back = focusBefore.current;
    pending.current = null;
    focusBefore.current = null;
    // Drawn away at once, so the page is no longer inert when the focus goes back into it.
    flushSync(() => setRequest(null));
    if (back?.isConnected) back.focus();
    resolve?.(value);
  };

  return { request, answer };
}

const veil = 'fixed inset-0 flex items-center justify-center bg-gray-800/50';
const panel = 'rounded-lg bg-white p-6 shadow-lg';
const plainButton = 'rounded px-4 py-2 font-semibold';
const okButton = `${plainButton} bg-steel-blue-550 text-white hover:bg-steel-blue-600`;
const cancelButton = `${plainButton} bg-gray-300 text-gray-800 hover:bg-gray-400`;

const ignore = (event: Event) => event.preventDefault();

interface LayerProps {
  /** The veil's stacking. */
  className: string;
  /** Blurs what lies under the veil. */
  blur?: boolean;
  /** The layer's own props: its role and what names and describes it. */
  layer: ComponentProps<typeof DismissableLayer>;
  initialFocus?: RefObject<HTMLElement | null>;
  children: ReactNode;
}

/**
 * A full-window layer that owns the keyboard while it is shown: the focus moves in and Tab goes round
 * its controls; the page under it is inert; as the top layer it takes Escape from a dialog below, and
 * answers nothing with it. It is drawn at the end of the body: inside the root, a modal dialog open
 * below would take its pointer events and hide it from assistive technology.
 */
function ModalLayer({ className, blur = false, layer, initialFocus, children }: LayerProps) {
  const element = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (!element.current) return undefined;
    const undo = [inertBeneath(element.current), blur ? blurBeneath(element.current) : () => {}];
    return () => undo.forEach((step) => step());
  }, [blur]);
  return createPortal(
    <FocusTrap initialFocus={initialFocus} returnFocus={false}>
      <DismissableLayer
        ref={element}
        aria-modal="true"
        {...{ [LIVE_ABOVE_PAGE]: '' }}
        data-radix-aria-hidden-exclude=""
        // A modal dialog opened after it (by code, under the veil) is a higher layer, which would turn
        // this one's pointer events off with the rest of the page.
        style={{ pointerEvents: 'auto' }}
        className={`${veil} ${className}`}
        onEscapeKeyDown={ignore}
        onPointerDownOutside={ignore}
        onFocusOutside={ignore}
        {...layer}
      >
        {children}
      </DismissableLayer>
    </FocusTrap>,
    document.body,
  );
}

/** The alert and the confirmation: the message describes the layer, and the safe answer takes the focus. */
function MessageLayer({
  zIndex,
  name,
  message,
  safeAnswer,
  children,
}: {
  zIndex: string;
  name: string;
  message: string;
  safeAnswer: RefObject<HTMLButtonElement | null>;
  children: ReactNode;
}) {
  const messageId = useId();
  return (
    <ModalLayer
      className={zIndex}
      initialFocus={safeAnswer}
      layer={{ role: 'alertdialog', 'aria-label': name, 'aria-describedby': messageId }}
    >
      <div className={`${panel} w-full max-w-sm`}>
        <p id={messageId}>{message}</p>
        {children}
      </div>
    </ModalLayer>
  );
}

// Stacking: the alert above the prompt, both above the confirmation, all below the toasts.
export function AlertModalHost() {
  const { request, answer } = useModalRequest<'alert', AlertRequest, void>('alert');
  const ok = useRef<HTMLButtonElement>(null);
  if (!request) return null;
  return (
    <MessageLayer zIndex="z-[10002]" name="Information" message={request.message} safeAnswer={ok}>
      <div className="mt-4 flex justify-end">
        <button ref={ok} type="button" className={okButton} onClick={() => answer()}>
          OK
        </button>
      </div>
    </MessageLayer>
  );
}

export function ConfirmModalHost() {
  const { request, answer } = useModalRequest<'confirm', ConfirmRequest, boolean>('confirm');
  const cancel = useRef<HTMLButtonElement>(null);
  if (!request) return null;
  return (
    <MessageLayer zIndex="z-[10000]" name="Confirmation" message={request.message} safeAnswer={cancel}>
      <div className="mt-4 flex justify-end gap-2">
        <button ref={cancel} type="button" className={cancelButton} onClick={() => answer(false)}>
          Cancel
        </button>
        <button type="button" className={okButton} onClick={() => answer(true)}>
          OK
        </button>
      </div>
    </MessageLayer>
  );
}

function masksInput(message: string): boolean {
  const lower = message.toLowerCase();
  return lower.includes('mot de passe') || lower.includes('password');
}

/**
 * The prompt owns the keyboard while it is open, over any dialog: its focus scope pauses the one of
 * a dialog below, and as the top layer it takes Escape from it. Escape and presses outside answer
 * nothing; on closing, the focus goes back to where it was.
 */
export function PromptModalHost() {
  const [text, setText] = useState('');
  const { request, answer } = useModalRequest<'prompt', PromptRequest, string | null>('prompt', (next) =>
    setText(next.defaultValue ?? ''),
  );
  const headingId = useId();
  const inputRef = useRef<HTMLInputElement>(null);
  if (!request) return null;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    answer(text);
  };

  return (
    <ModalLayer
      className="z-[10001]"
      blur
      initialFocus={inputRef}
      layer={{ role: 'dialog', 'aria-labelledby': headingId }}
    >
      <form onSubmit={submit} className={`${panel} flex aspect-video w-72 flex-col justify-between gap-2`}>
        <h2 id={headingId} className="text-lg font-medium">
          {request.message}
        </h2>
        <input
          ref={inputRef}
          aria-labelledby={headingId}
          type={masksInput(request.message) ? 'password' : 'text'}
          value={text}
          onChange={(event) => setText(event.target.value)}
          className="w-full rounded border border-gray-300"
        />
        <div className="flex gap-2">
          <Button type="button" variant="outlined" className="flex-1" onClick={() => answer(null)}>
            Annuler
          </Button>
          <Button type="submit" className="flex-1">
            Soumettre
          </Button>
        </div>
      </form>
    </ModalLayer>
  );
}
