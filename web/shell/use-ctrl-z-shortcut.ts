// Control+Z (or Meta+Z) anywhere in the page calls the given callback.
// Passive: the key keeps its default action, so a text field still undoes its own typing.
import { useEffect } from 'react';

export function useCtrlZShortcut(callback: () => void): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key === 'z') callback();
    };
    document.addEventListener('keydown', onKeyDown, { passive: true });
    return () => document.removeEventListener('keydown', onKeyDown);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the listener keeps the first render's callback on purpose
  }, []);
}
