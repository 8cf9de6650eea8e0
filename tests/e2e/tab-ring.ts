// "Tab goes round this layer": the one check that both engines' tests make of a dialog's keyboard trap,
// and what a screen reader hears as a Chromium element's description. Each engine hands in its own keys.
import type { Locator, Page } from 'playwright-core';

export interface FocusProbe {
  /** Presses Tab, or Shift+Tab. */
  tab(shift: boolean): Promise<void>;
  /** The focused control's name (its label, else a field's id or a button's text) and whether it lies in the layer. */
  focused(): Promise<{ name: string; inside: boolean }>;
}

/** The in-page look-up for `focused`; runs in the page, so it uses nothing from outside (WebKit's probe sends its text). */
export function focusedIn(layer: Element): { name: string; inside: boolean } {
  const el = document.activeElement;
  if (!el || el === document.body) return { name: '', inside: false };
  const isField = el.matches('input, textarea, select');
  const name = el.getAttribute('aria-label') || (isField ? el.id : (el.textContent || '').trim()) || el.tagName;
  return { name, inside: layer.contains(el) };
}

/** The probe of a layer in a Chromium page. */
export const chromiumProbe = (page: Page, layer: Locator): FocusProbe => ({
  tab: (shift) => page.keyboard.press(shift ? 'Shift+Tab' : 'Tab'),
  focused: () => layer.evaluate(focusedIn),
});

/**
 * From the focus on `ring[0]`, Tab visits the rest of the ring in order and comes back round to `ring[0]`,
 * and Shift+Tab then goes back to the last one; the focus never leaves the layer. Fails with the names seen.
 */
export async function expectTabRing(probe: FocusProbe, ring: string[]): Promise<void> {
  const seen = [(await probe.focused()).name];
  const outside: string[] = [];
  const step = async (shift: boolean) => {
    await probe.tab(shift);
    const { name, inside } = await probe.focused();
    seen.push(name);
    if (!inside) outside.push(name);
  };
  for (let i = 0; i < ring.length; i += 1) await step(false);
  await step(true);
  const expected = [...ring, ring[0], ring[ring.length - 1]];
  if (JSON.stringify(seen) !== JSON.stringify(expected) || outside.length > 0) {
    throw new Error(
      `Tab went ${JSON.stringify(seen)}, expected ${JSON.stringify(expected)}` +
        (outside.length > 0 ? `; outside the layer: ${JSON.stringify(outside)}` : ''),
    );
  }
}

/** The text of what describes the element (its aria-describedby), lines joined by " | ". */
export const describedBy = (locator: Locator) =>
  locator.evaluate((el) =>
    (el.getAttribute('aria-describedby') ?? '')
      .split(/\s+/)
      .map((id) => document.getElementById(id)?.textContent?.trim())
      .filter(Boolean)
      .join(' | '),
  );
