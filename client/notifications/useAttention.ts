// The composition of counts and alerts for the shell: the badge while signed in, and the clicks on
// alerts. The hub's part is withAttention, applied where the hub handlers are subscribed.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { inDesktopShell, setHostBadge } from '../core/host/host';
import { useAppStore } from '../core/state/store/appStore';
import { pushNotificationService } from './api/pushNotificationService';
import { AlertDesk } from './alerts/alertDesk';
import { openFromAlert } from './alerts/openFromAlert';
import { watchBadgeSources } from './badge/badgeSync';

/** Syncs the count while signed in: once the first fetches have settled, then on every change. */
export function useBadgeSync(signedIn: boolean): void {
  const client = useQueryClient();
  useEffect(() => {
    if (!signedIn) return;
    return watchBadgeSources(client, {
      inShell: inDesktopShell,
      setHostBadge,
      syncNotificationCounts: (count) => pushNotificationService.syncNotificationCounts(count),
      isInitialized: () => useAppStore.getState().badgeCountInitialized,
      setInitialized: (value) => useAppStore.getState().setBadgeCountInitialized(value),
    });
  }, [client, signedIn]);
}

/** The page's alert desk: clicks open the alert's item. */
export function useAlertDesk(wide: boolean): AlertDesk {
  const navigate = useNavigate();
  const [desk] = useState(() => new AlertDesk());
  useEffect(() => {
    desk.setOpener((click) =>
      openFromAlert(click, { currentPath: () => window.location.pathname, navigate: (path) => void navigate(path), wide: () => wide }),
    );
  }, [desk, navigate, wide]);
  useEffect(() => desk.listen(), [desk]);
  return desk;
}
