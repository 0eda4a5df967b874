// The composition of counts and alerts for the shell: the badge while signed in, and the clicks on
// alerts. The hub's part is withAttention, applied where the hub handlers are subscribed.
import { useQueries, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { inDesktopShell, setHostBadge } from '../core/host/host';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { pushNotificationService } from './api/pushNotificationService';
import { AlertDesk } from './alerts/alertDesk';
import { openFromAlert } from './alerts/openFromAlert';
import { BADGE_FIRST_FETCH_KEYS, watchBadgeSources } from './badge/badgeSync';

// The first fetches and the member requests, the one count source they leave out.
const WATCHED_KEYS = [...BADGE_FIRST_FETCH_KEYS, queryKeys.getPendingUserRequests()];

/**
 * Keeps the count sources loaded while signed in (with their own defaults: fetched again on window
 * focus), and syncs the count: once the first fetches have settled, then on every change. A component
 * of its own, so that the lists' changes re-render nothing else.
 */
export function BadgeSync({ signedIn }: { signedIn: boolean }): null {
  const client = useQueryClient();
  useQueries({ queries: WATCHED_KEYS.map((queryKey) => ({ queryKey, enabled: signedIn })) });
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
  return null;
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
