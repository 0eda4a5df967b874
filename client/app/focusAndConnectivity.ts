import { useSession } from '../core/session/session';

export const RECONNECT_SYNC_DELAY_MS = 500;

export interface FocusAndConnectivityDeps {
  /** Marks the hub not initialised and renews its connection. */
  renewHub(): void;
  /** The usage event for the window losing focus. */
  recordSessionClosed(): void;
  /** Tells the query cache whether the network is there. */
  setCacheOnline(online: boolean): void;
  /** The syncs of what was changed while offline. */
  runReconnectSync(): void;
}

/**
 * Renews the hub whenever the user becomes signed in (a start that finds a session included), when the
 * window gains focus while signed in, and when the network returns while signed in with the focus
 * unchanged; a returning network also runs the offline syncs, debounced. The previous online state is
 * kept here: the query cache listens to the same events and may already have seen this one.
 * Returns a function that stops it all.
 */
export function watchFocusAndConnectivity(deps: FocusAndConnectivityDeps, target: Window = window): () => void {
  let focused = target.document.hasFocus();
  let focusAtLastConnectivityChange = focused;
  let online = target.navigator.onLine;
  let syncTimer: ReturnType<typeof setTimeout> | undefined;
  const signedIn = () => useSession.getState().signedIn;

  const onFocus = () => {
    if (focused) return;
    focused = true;
    if (signedIn()) deps.renewHub();
  };
  const onBlur = () => {
    focused = false;
    deps.recordSessionClosed();
  };
  const onConnectivity = () => {
    const wasOnline = online;
    online = target.navigator.onLine;
    deps.setCacheOnline(online);
    const focusUnchanged = focused === focusAtLastConnectivityChange;
    focusAtLastConnectivityChange = focused;
    if (!online || wasOnline) return;
    if (focusUnchanged && signedIn()) deps.renewHub();
    clearTimeout(syncTimer);
    syncTimer = setTimeout(() => deps.runReconnectSync(), RECONNECT_SYNC_DELAY_MS);
  };

  deps.setCacheOnline(online);
  if (signedIn()) deps.renewHub();
  const stopSession = useSession.subscribe((state, previous) => {
    if (state.signedIn && !previous.signedIn) deps.renewHub();
  });
  target.addEventListener('focus', onFocus);
  target.addEventListener('blur', onBlur);
  target.addEventListener('online', onConnectivity);
  target.addEventListener('offline', onConnectivity);
  return () => {
    clearTimeout(syncTimer);
    stopSession();
    target.removeEventListener('focus', onFocus);
    target.removeEventListener('blur', onBlur);
    target.removeEventListener('online', onConnectivity);
    target.removeEventListener('offline', onConnectivity);
  };
}
