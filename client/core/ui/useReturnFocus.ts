import { useEffect, useState } from 'react';

/**
 * When the calling component (a dialog, the viewer) goes away, focus goes back to the element that
 * had it when the component appeared: keyboard users continue where they opened it.
 */
export function useReturnFocus(): void {
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null));
  useEffect(
    () => () => {
      if (opener?.isConnected) opener.focus();
    },
    [opener],
  );
}
