import { onlineManager } from '@tanstack/react-query';
import { useEffect } from 'react';
import { USAGE_EVENTS } from '../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../notifications/usageEvents/recordUsageEvent';
import { realtimeHub } from '../workspaces/realtime/hubConnection';
import { buildMode } from '../core/settings/settings';
import { runReconnectSync } from '../core/state/reconnectSync';
import { useSession } from '../core/session/session';

const RECONNECT_SYNC_DELAY_MS = 500;

/** Focus renews the hub; a returning network renews it too and tells the query cache. */
export function useFocusAndConnectivity(): void {
  useEffect(() => {
    let focused = document.hasFocus();
    let focusAtLastConnectivityChange = focused;
    let syncTimer: ReturnType<typeof setTimeout> | undefined;

    const onFocus = () => {
      if (focused) return;
      focused = true;
      if (useSession.getState().signedIn) void realtimeHub.renew();
    };
    const onBlur = () => {
      focused = false;
      if (buildMode !== 'development') void recordUsageEvent(USAGE_EVENTS.application.APP_SESSION_CLOSED, null);
    };
    const onConnectivity = () => {
      const online = navigator.onLine;
      const wasOnline = onlineManager.isOnline();
      onlineManager.setOnline(online);
      const focusUnchanged = focused === focusAtLastConnectivityChange;
      focusAtLastConnectivityChange = focused;
      if (!online || wasOnline) return;
      if (focusUnchanged && useSession.getState().signedIn) void realtimeHub.renew();
      clearTimeout(syncTimer);
      syncTimer = setTimeout(runReconnectSync, RECONNECT_SYNC_DELAY_MS);
    };

    onlineManager.setOnline(navigator.onLine);
    window.addEventListener('focus', onFocus);
    window.addEventListener('blur', onBlur);
    window.addEventListener('online', onConnectivity);
    window.addEventListener('offline', onConnectivity);
    return () => {
      clearTimeout(syncTimer);
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('blur', onBlur);
      window.removeEventListener('online', onConnectivity);
      window.removeEventListener('offline', onConnectivity);
    };
  }, []);
}
