// The zoom of the whole interface: the root font size, which every rem size follows.
// Kept in the root element's style and in local storage under "zoomLevel" (for instance 17px).
import { useCallback, useEffect, useState } from 'react';

const ZOOM_STORAGE_KEY = 'zoomLevel';
const DEFAULT_ROOT_FONT_SIZE = 16;
/** Below this the interface, its own zoom buttons included, would shrink out of reach. */
export const MIN_ROOT_FONT_SIZE = 8;
const PROPERTY = '--root-font-size';

function readRootFontSize(): number {
  const size = Number.parseInt(document.documentElement.style.getPropertyValue(PROPERTY), 10);
  // A size of 0 reads like an unset one; it can only come from outside, steps never go below the floor.
  return size || DEFAULT_ROOT_FONT_SIZE;
}

function setRootFontSize(text: string): void {
  document.documentElement.style.setProperty(PROPERTY, text);
}

/** Moves the root font size by `step` pixels, never below the floor, and stores it. */
export function changeZoom(step: number): void {
  const size = Math.max(MIN_ROOT_FONT_SIZE, readRootFontSize() + step);
  const text = `${size}px`;
  setRootFontSize(text);
  localStorage.setItem(ZOOM_STORAGE_KEY, text);
}

export function getZoomPercentage(): number {
  return Math.round((readRootFontSize() / DEFAULT_ROOT_FONT_SIZE) * 100);
}

/**
 * Brings back the stored zoom. A stored size below the floor (an older 0px, say) is raised
 * to the floor and stored again; a text that is not a size is applied unchanged, so the page
 * falls back to its default and the next step overwrites it.
 */
function restoreZoom(): void {
  const stored = localStorage.getItem(ZOOM_STORAGE_KEY);
  if (!stored) return;
  const size = Number.parseInt(stored, 10);
  if (!Number.isNaN(size) && size < MIN_ROOT_FONT_SIZE) {
    const floor = `${MIN_ROOT_FONT_SIZE}px`;
    setRootFontSize(floor);
    localStorage.setItem(ZOOM_STORAGE_KEY, floor);
    return;
  }
  setRootFontSize(stored);
}

export function useZoom() {
  const [zoomPercentage, setZoomPercentage] = useState(getZoomPercentage);

  useEffect(() => {
    restoreZoom();
    setZoomPercentage(getZoomPercentage());
  }, []);

  const zoomIn = useCallback(() => {
    changeZoom(+1);
    setZoomPercentage(getZoomPercentage());
  }, []);
  const zoomOut = useCallback(() => {
    changeZoom(-1);
    setZoomPercentage(getZoomPercentage());
  }, []);

  return { zoomIn, zoomOut, zoomPercentage };
}
