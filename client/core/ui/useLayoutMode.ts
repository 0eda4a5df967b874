import { useSyncExternalStore } from 'react';

export type LayoutMode = 'wide' | 'narrow';

/** Narrow when the inner width is at most 48 em of the body's font size (768 px at 16 px). */
export function layoutModeFor(innerWidth: number, bodyFontSizePx: number): LayoutMode {
  const fontSize = bodyFontSizePx > 0 ? bodyFontSizePx : 16;
  return innerWidth / fontSize <= 48 ? 'narrow' : 'wide';
}

// Reading the body's font size brings the document's styles up to date, which every render of the
// dozens of components asking for the layout would pay for; it is read again only after a resize.
let bodyFontSizePx: number | undefined;
let forgetOnResize = true;

function bodyFontSize(): number {
  if (bodyFontSizePx === undefined) {
    if (forgetOnResize) {
      forgetOnResize = false;
      window.addEventListener('resize', () => {
        bodyFontSizePx = undefined;
      });
    }
    const fontSize = Number.parseFloat(getComputedStyle(document.body).fontSize);
    bodyFontSizePx = Number.isFinite(fontSize) ? fontSize : 16;
  }
  return bodyFontSizePx;
}

/** The layout mode of the window as it is now. */
export function currentLayoutMode(): LayoutMode {
  return layoutModeFor(window.innerWidth, bodyFontSize());
}

function subscribe(onChange: () => void): () => void {
  window.addEventListener('resize', onChange);
  return () => window.removeEventListener('resize', onChange);
}

export function useLayoutMode(): LayoutMode {
  return useSyncExternalStore(subscribe, currentLayoutMode);
}

/** Where a signed-out user is sent. */
export function signInPath(layout: LayoutMode): string {
  return layout === 'narrow' ? '/signup-or-login' : '/login';
}
