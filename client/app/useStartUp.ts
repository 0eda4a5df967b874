import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { prefetchMyUserProfile } from '../identity/api/myUserProfileQuery';
import { USAGE_EVENTS } from '../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../notifications/usageEvents/recordUsageEvent';
import { describeThisDevice } from '../notifications/usageEvents/usageEvents';
import { ensureNotificationPermission, hostOsType, inDesktopShell } from '../core/host/host';
import { buildMode, CLIENT_VERSION, settings } from '../core/settings/settings';
import { useAppStore } from '../core/state/store/appStore';
import { useSession } from '../core/session/session';
import { loadSignedInPart } from './signedInPart';

/** The document title names the environment when the build sets one. */
export function documentTitleFor(environment: string | undefined): string | null {
  if (environment === undefined || environment === '') return null;
  return environment === 'Production' ? 'TALVO' : `TALVO - ${environment}`;
}

/** What the root component does when it mounts, and whenever the user becomes signed in. */
export function useStartUp(): void {
  const queryClient = useQueryClient();
  const signedIn = useSession((s) => s.signedIn);

  useEffect(() => {
    const title = documentTitleFor(settings.ENVIRONMENT);
    if (title !== null) document.title = title;

    const desktop = inDesktopShell();
    // The device description goes with every event, so it is in place before the first one.
    void describeThisDevice(desktop, CLIENT_VERSION)
      .then((description) => useAppStore.getState().setUserEventData(description))
      .catch(() => undefined)
      .then(() => {
        if (buildMode !== 'development') void recordUsageEvent(USAGE_EVENTS.application.APP_SESSION_INITIATED, null);
      });

    if (desktop) {
      void ensureNotificationPermission().catch(() => undefined);
      void hostOsType()
        .then((osType) => useAppStore.getState().setOsType(osType))
        .catch(() => undefined);
    }
  }, []);

  useEffect(() => {
    if (!signedIn) return;
    // Once the signed-in part is in: its outbox learns whose journal it keeps from this answer.
    void loadSignedInPart().then(() => prefetchMyUserProfile(queryClient), () => undefined);
    if (typeof Notification === 'undefined') {
      console.log('This browser does not support desktop notification');
    } else if (Notification.permission === 'default') {
      void Notification.requestPermission().catch(() => undefined);
    }
  }, [signedIn, queryClient]);
}
