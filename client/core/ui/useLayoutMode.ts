import { useSyncExternalStore } from 'react';

export type LayoutMode = 'wide' | 'narrow';

/** Narrow when the inner width is at most 48 em of the body's font size (768 px at 16 px). */
export function layoutModeFor(innerWidth: number, bodyFontSizePx: number): LayoutMode {
  const fontSize = bodyFontSizePx > 0 ? bodyFontSizePx : 16;
  return innerWidth / fontSize <= 48 ? 'narrow' : 'wide';
}

function currentLayoutMode(): LayoutMode {
  const fontSize = Number.parseFloat(getComputedStyle(document.body).fontSize);
  return layoutModeFor(window.innerWidth, Number.isFinite(fontSize) ? fontSize : 16);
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
