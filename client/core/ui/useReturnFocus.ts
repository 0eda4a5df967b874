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
 * opened it: keyboard users continue where they were. Unless the closing moved focus on itself
 * (after a delete, to the next item), which is not taken back.
 */
export function useReturnFocus(): void {
  const [element] = useState(opener);
  useEffect(
    () => () => {
      const now = document.activeElement;
      const unclaimed = !now || now === document.body || !now.isConnected;
      if (unclaimed && element?.isConnected) element.focus();
    },
    [element],
  );
}
