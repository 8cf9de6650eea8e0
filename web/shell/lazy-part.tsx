// A part of the screen whose code loads apart: when it is first drawn in use, or ahead when asked (`preload`), so
// the script that runs before the first paint holds only what that paint needs. Once loaded it draws within the
// same render; until then `placeholder` stands in its place. A load that fails while the part is in use is thrown
// where the part would draw, for its error boundary to show; the next drawing tries again.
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

// Long enough for the page's first frames to be drawn before the parts' code is parsed, shorter than a reader's
// first click.
const preloadDelayMs = 200;

/** Loads parts' code once the page has painted, so that their first use shows no wait; failures wait for that use. */
export function preloadAfterPaint(...parts: { preload: () => Promise<void> }[]): void {
  afterNextPaint(() =>
    setTimeout(() => {
      for (const part of parts) part.preload().catch(() => {});
    }, preloadDelayMs),
  );
}
