// A part of the screen whose code loads apart: when it is first drawn in use, or ahead when asked (`preload`, or
// `preloadOnFirstUse`), so the script that runs before the first paint holds only what that paint needs. Once
// loaded it draws within the same render; until then `placeholder` stands in its place. A load that fails while
// the part is in use is thrown where the part would draw, for its error boundary to show; the next drawing tries
// again.
import { useEffect, useState, type ComponentType, type ReactNode } from 'react';

export interface LazyPart<Props> {
  (props: Props): ReactNode;
  /** Loads the part's code; resolves once the part draws without waiting. */
  preload: () => Promise<void>;
}

interface LazyPartOptions<Props> {
  placeholder?: ReactNode;
  /** Whether the part is needed as drawn now: a closed dialog is not, and drawing it loads nothing. */
  isUsed?: (props: Props) => boolean;
}

export function lazyPart<Props extends object>(
  load: () => Promise<ComponentType<Props>>,
  { placeholder = null, isUsed = () => true }: LazyPartOptions<Props> = {},
): LazyPart<Props> {
  let loaded: ComponentType<Props> | undefined;
  let pending: Promise<void> | undefined;
  const preload = () =>
    (pending ??= load().then(
      (part) => {
        loaded = part;
      },
      (failure: unknown) => {
        pending = undefined;
        throw failure;
      },
    ));

  function Part(props: Props) {
    const used = isUsed(props);
    const [failure, setFailure] = useState<{ error: unknown }>();
    const [, setReady] = useState(false);
    useEffect(() => {
      if (loaded || !used) return;
      let live = true;
      preload().then(
        () => live && setReady(true),
        (error: unknown) => live && setFailure({ error }),
      );
      return () => {
        live = false;
      };
    }, [used]);
    if (failure) throw failure.error;
    if (!loaded) return placeholder;
    const Loaded = loaded;
    return <Loaded {...props} />;
  }
  return Object.assign(Part, { preload });
}

/**
 * Runs `work` once the page has painted what it shows now (a task queued from an animation frame runs after that
 * frame); a hidden page paints nothing, so there it runs in the next task.
 */
export function afterNextPaint(work: () => void): void {
  if (document.visibilityState === 'hidden') setTimeout(work, 0);
  else requestAnimationFrame(() => setTimeout(work, 0));
}

type Preloadable = { preload: () => Promise<void> };

// A press, a touch or a key anywhere: a press comes before its click, a touch before the pointer and mouse events
// an engine may make of it. Heard on the window as they go down, before any handler of the page can stop them.
const firstUseEvents = ['pointerdown', 'touchstart', 'keydown'] as const;
// The pointer or the focus coming onto the controls that open the parts, before any press.
const nearUseEvents = ['pointerover', 'focusin'] as const;

/**
 * Loads parts' code at the first sign that the page is used: a press, a touch or a key anywhere, or the pointer or
 * the focus coming into `near` (where the controls that open them are), whichever comes first. A page left
 * untouched holds none of it, and a part opened by a press has its code on the way before the press ends. A load
 * that fails waits for the part's use, which tries again. Answers the function that stops listening (an effect's
 * clean-up); it also stops by itself once the load has begun.
 */
export function preloadOnFirstUse(parts: Preloadable[], near?: Element | null): () => void {
  const options = { capture: true, passive: true };
  const stop = () => {
    for (const type of firstUseEvents) window.removeEventListener(type, start, options);
    for (const type of nearUseEvents) near?.removeEventListener(type, start, options);
  };
  function start() {
    stop();
    for (const part of parts) part.preload().catch(() => {});
  }
  for (const type of firstUseEvents) window.addEventListener(type, start, options);
  for (const type of nearUseEvents) near?.addEventListener(type, start, options);
  return stop;
}
