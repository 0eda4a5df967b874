import { useEffect, useState } from 'react';

/** The element to give focus back to: the focused one, or for an entry of a menu the menu's button. */
function opener(): HTMLElement | null {
  const focused = document.activeElement;
  if (!(focused instanceof HTMLElement) || focused === document.body) return null;
  // A menu closes as its entry opens the dialog: its button is what stays.
  const menu = focused.closest('[role="menu"]');
  if (menu?.id) {
    const button = document.querySelector(`[aria-controls="${CSS.escape(menu.id)}"]`);
    if (button instanceof HTMLElement) return button;
  }
  return focused;
}

/**
 * When the calling component (a dialog, the viewer) goes away, focus goes back to the element that
 * opened it: keyboard users continue where they were.
 */
export function useReturnFocus(): void {
  const [element] = useState(opener);
  useEffect(
    () => () => {
      if (element?.isConnected) element.focus();
    },
    [element],
  );
}
