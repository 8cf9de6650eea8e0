// What a layer does to what lies under it: makes it inert (no focus, no pointer, hidden from assistive
// technology) or blurs it. The other layers and the toasts stay alive and sharp; each element counts its
// holders, so layers may close in any order.
import { useCallback, useRef } from 'react';

/** Marks what a layer leaves alive: the other full-window layers and the toasts. */
export const LIVE_ABOVE_PAGE = 'data-live-above-page';

/** The attribute a blurred element carries: "on" while blurred, "off" once let go (so the blur fades out). */
export const BLURRED = 'data-blurred-beneath';

interface Effect {
  /** Answers false when the element is not the effect's to hold. */
  apply(element: Element): boolean;
  remove(element: Element): void;
}

function counted(effect: Effect) {
  const holders = new WeakMap<Element, number>();
  return {
    hold(element: Element) {
      const count = holders.get(element) ?? 0;
      if (count === 0 && !effect.apply(element)) return false;
      holders.set(element, count + 1);
      return true;
    },
    release(element: Element) {
      const count = (holders.get(element) ?? 1) - 1;
      if (count > 0) {
        holders.set(element, count);
        return;
      }
      holders.delete(element);
      effect.remove(element);
    },
  };
}

const inert = counted({
  // An element inert by itself (a form under its overlay) is not ours to release.
  apply: (element) => {
    if (element.hasAttribute('inert')) return false;
    element.setAttribute('inert', '');
    return true;
  },
  remove: (element) => element.removeAttribute('inert'),
});

// Drawn as a filter on what lies under the layer rather than as the layer's backdrop: the web view paints
// without accelerated compositing, which draws no backdrop filter.
const blurred = counted({
  apply: (element) => {
    element.setAttribute(BLURRED, 'on');
    return true;
  },
  remove: (element) => element.setAttribute(BLURRED, 'off'),
});

const isLive = (element: Element) => element.hasAttribute(LIVE_ABOVE_PAGE);
const holdsLive = (element: Element) => element.querySelector(`[${LIVE_ABOVE_PAGE}]`) !== null;
const isContent = (element: Element) => !['SCRIPT', 'STYLE', 'TEMPLATE', 'LINK'].includes(element.tagName);

/**
 * Holds every part of `container` but the layer's elements, the other layers and the toasts; answers the
 * undoing, which may run more than once. `mounts`: a child of the container with no box of its own (where the
 * page and the portals mount, what it holds being fixed) has its children held instead.
 */
function holdBeneath(
  layer: readonly Element[],
  container: Element,
  effect: ReturnType<typeof counted>,
  mounts: boolean,
) {
  const held: Element[] = [];
  const view = container.ownerDocument.defaultView;
  const isMount = (element: Element) => mounts && view?.getComputedStyle(element).position === 'static';
  const holdsLayer = (element: Element) => layer.some((part) => element.contains(part));
  const walk = (parent: Element, top: boolean) => {
    for (const child of Array.from(parent.children)) {
      if (layer.includes(child) || isLive(child) || !isContent(child)) continue;
      if (holdsLayer(child) || holdsLive(child) || (top && isMount(child))) walk(child, false);
      else if (effect.hold(child)) held.push(child);
    }
  };
  walk(container, true);
  return () => held.splice(0).forEach((element) => effect.release(element));
}

/** Makes every part of the body inert but the layer, the other layers and the toasts; answers the undoing. */
export function inertBeneath(layer: Element): () => void {
  return holdBeneath([layer], layer.ownerDocument.body, inert, false);
}

/** What an inner layer covers: the window for a fixed one, else the box it is placed in. */
function coveredBy(layer: Element): Element {
  const body = layer.ownerDocument.body;
  if (!(layer instanceof HTMLElement)) return body;
  if (layer.ownerDocument.defaultView?.getComputedStyle(layer).position === 'fixed') return body;
  return layer.offsetParent ?? body;
}

/**
 * Blurs what lies under the layer while it is shown: under a full-window layer the page and any lower dialog,
 * under an inner overlay the rest of its box; never the toasts. `layer` is its element, or its elements when
 * it is drawn in more than one (a dialog's overlay and panel); the first says what it covers. Answers the
 * undoing, which may run more than once.
 */
export function blurBeneath(layer: Element | readonly Element[], container?: Element): () => void {
  const parts = Array.isArray(layer) ? (layer as readonly Element[]) : [layer as Element];
  if (parts.length === 0) return () => {};
  const covered = container ?? coveredBy(parts[0]);
  return holdBeneath(parts, covered, blurred, covered === covered.ownerDocument.body);
}

/**
 * A ref that blurs what lies under its element while the element is in the page, and a way to let go sooner
 * (as the layer fades out). `layerOf` names all of the layer's elements when the ref's is only one of them.
 */
export function useBlurBeneath(layerOf: (element: HTMLElement) => readonly Element[] = (element) => [element]) {
  const undo = useRef(() => {});
  const of = useRef(layerOf);
  of.current = layerOf;
  // A callback: a primitive may hand the element to its refs only after the effects of its own render.
  const ref = useCallback((element: HTMLElement | null) => {
    undo.current();
    undo.current = element ? blurBeneath(of.current(element)) : () => {};
  }, []);
  const letGo = useCallback(() => undo.current(), []);
  return [ref, letGo] as const;
}
