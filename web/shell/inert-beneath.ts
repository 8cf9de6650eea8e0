// Makes the page under a full-window layer inert: no focus, no pointer, hidden from assistive technology.
// The other layers and the toasts stay alive; each element counts its holders, so layers may close in any order.

/** Marks what a layer leaves alive: the other full-window layers and the toasts. */
export const LIVE_ABOVE_PAGE = 'data-live-above-page';

const holders = new WeakMap<Element, number>();

function hold(element: Element) {
  const count = holders.get(element) ?? 0;
  // An element inert by itself (a form under its overlay) is not ours to release.
  if (count === 0 && element.hasAttribute('inert')) return false;
  holders.set(element, count + 1);
  element.setAttribute('inert', '');
  return true;
}

function release(element: Element) {
  const count = (holders.get(element) ?? 1) - 1;
  if (count > 0) {
    holders.set(element, count);
    return;
  }
  holders.delete(element);
  element.removeAttribute('inert');
}

const isLive = (element: Element) => element.hasAttribute(LIVE_ABOVE_PAGE);
const holdsLive = (element: Element) => element.querySelector(`[${LIVE_ABOVE_PAGE}]`) !== null;

/** Makes every part of the body inert but the layer, the other layers and the toasts; answers the undoing. */
export function inertBeneath(layer: Element): () => void {
  const held: Element[] = [];
  const walk = (parent: Element) => {
    for (const child of Array.from(parent.children)) {
      if (child === layer || isLive(child)) continue;
      if (child.contains(layer) || holdsLive(child)) walk(child);
      else if (hold(child)) held.push(child);
    }
  };
  walk(layer.ownerDocument.body);
  return () => held.forEach(release);
}
