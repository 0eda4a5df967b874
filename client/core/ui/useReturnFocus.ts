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
 * Nobody took the focus as the dialog went: it is on nothing, on a removed element, or still inside a
 * dialog that is fading out (one that does not hold the opener, as a dialog over a dialog would).
 */
function unclaimed(element: HTMLElement): boolean {
  const now = document.activeElement;
  if (!now || now === document.body || !now.isConnected) return true;
  const dialog = now.closest('[role="dialog"]');
  return dialog !== null && !dialog.contains(element);
}

function giveBack(element: HTMLElement | null): void {
  if (element?.isConnected && unclaimed(element)) element.focus();
}

/**
 * When the calling dialog (or the viewer) closes, focus goes back to the element that opened it:
 * keyboard users continue where they were. Unless the closing moved focus on itself (after a delete,
 * to the next item), which is not taken back. A dialog that is mounted only while it shows leaves
 * `open` out; one that stays mounted passes whether it shows.
 */
export function useReturnFocus(open = true): void {
  // The opener is read as the dialog first renders open, before it moves the focus inside.
  const [session, setSession] = useState(() => ({ open, element: open ? opener() : null }));
  if (session.open !== open) setSession({ open, element: open ? opener() : session.element });

  const { element } = session;
  useEffect(() => {
    if (!open) return;
    return () => giveBack(element);
  }, [open, element]);
}
