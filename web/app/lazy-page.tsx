// A page whose code loads on its first use, so a start on the first-run page parses none of it.
// Once loaded it draws at once, within the same render; until then the usual waiting sign stands in its place.
// A load that fails is thrown where the page would draw, for the page's error boundary to show; the next
// drawing of the page tries again.
import { useEffect, useState, type ComponentType, type ReactElement } from 'react';
import { Loader } from '@/shell/ui/loader';

interface LazyPage {
  (): ReactElement;
  /** Loads the page's code; resolves once the page draws without waiting. */
  preload: () => Promise<void>;
}

export function lazyPage(load: () => Promise<ComponentType>): LazyPage {
  let loaded: ComponentType | undefined;
  let pending: Promise<void> | undefined;
  const preload = () =>
    (pending ??= load().then(
      (page) => {
        loaded = page;
      },
      (failure: unknown) => {
        pending = undefined;
        throw failure;
      },
    ));

  function Page() {
    const [failure, setFailure] = useState<{ error: unknown }>();
    const [, setReady] = useState(false);
    useEffect(() => {
      if (loaded) return;
      let live = true;
      preload().then(
        () => live && setReady(true),
        (error: unknown) => live && setFailure({ error }),
      );
      return () => {
        live = false;
      };
    }, []);
    if (failure) throw failure.error;
    if (!loaded) return <Loader className="center h-full" />;
    const Loaded = loaded;
    return <Loaded />;
  }
  return Object.assign(Page, { preload });
}
