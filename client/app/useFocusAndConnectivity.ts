import { onlineManager } from '@tanstack/react-query';
import { useEffect } from 'react';
import { USAGE_EVENTS } from '../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../notifications/usageEvents/recordUsageEvent';
import { realtimeHub } from '../workspaces/realtime/hubConnection';
import { buildMode } from '../core/settings/settings';
import { runReconnectSync } from '../core/state/reconnectSync';
import { watchFocusAndConnectivity } from './focusAndConnectivity';

/** Signing in, focus and a returning network renew the hub; connectivity goes to the query cache. */
export function useFocusAndConnectivity(): void {
  useEffect(
    () =>
      watchFocusAndConnectivity({
        renewHub: () => void realtimeHub.renew(),
        recordSessionClosed: () => {
          if (buildMode !== 'development') void recordUsageEvent(USAGE_EVENTS.application.APP_SESSION_CLOSED, null);
        },
        setCacheOnline: (online) => onlineManager.setOnline(online),
        runReconnectSync,
      }),
    [],
  );
}
