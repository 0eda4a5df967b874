import { useEffect } from 'react';
import { closeHostWindow, inDesktopShell, listenToHost } from '../core/host/host';
import { useAppStore } from '../core/state/store/appStore';
import { useSession } from '../core/session/session';
import { setPresence } from './shellServices';
import type { LayoutMode } from '../core/ui/useLayoutMode';
import { waitAtMost } from './waitAtMost';

export const IDLE_TIMEOUT_MS = 10_000;
const INPUT_EVENTS = ['pointerdown', 'pointermove', 'keydown', 'wheel', 'touchstart'] as const;

function report(muted: boolean): Promise<void> {
  return setPresence(muted).catch(() => undefined);
}

/**
 * Ten seconds without input: not at the desk (`muted` false); the next input with the window focused:
 * back (`muted` true). Input reaching an unfocused window (a pointer passing over it) is no return.
 */
function useIdlePresence(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    let idle = false;
    let timer: ReturnType<typeof setTimeout>;
    const expire = () => {
      idle = true;
      void report(false);
    };
    const onInput = () => {
      if (idle) {
        if (!document.hasFocus()) return;
        idle = false;
        void report(true);
      }
      clearTimeout(timer);
      timer = setTimeout(expire, IDLE_TIMEOUT_MS);
    };
    timer = setTimeout(expire, IDLE_TIMEOUT_MS);
    for (const name of INPUT_EVENTS) window.addEventListener(name, onInput, { passive: true });
    return () => {
      clearTimeout(timer);
      for (const name of INPUT_EVENTS) window.removeEventListener(name, onInput);
    };
  }, [active]);
}

/** Presence by sign-in, idleness, window focus and closing the window. */
export function usePresence(layout: LayoutMode): void {
  const signedIn = useSession((s) => s.signedIn);

  useIdlePresence(signedIn && layout === 'wide');

  // At the desktop as soon as there is a session: at a start that finds one, and after each sign-in.
  // Before sign-in the request could only be refused.
  useEffect(() => {
    if (signedIn && inDesktopShell()) void report(true);
  }, [signedIn]);

  useEffect(() => {
    if (!inDesktopShell()) return;
    const stopFocus = listenToHost('window://focus-changed', (focused) => {
      useAppStore.getState().setAppIsActive(focused);
      if (useSession.getState().signedIn) void report(focused);
    });
    const stopClose = listenToHost('window://close-requested', (event) => {
      if (!useSession.getState().signedIn) return;
      event.preventDefault();
      // An unanswered request must not keep the window open.
      void waitAtMost(report(false)).then(() => closeHostWindow().catch(() => undefined));
    });
    return () => {
      stopFocus();
      stopClose();
    };
  }, []);
}
