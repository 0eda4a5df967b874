// The application's single instances of the shell's flows, wired to the real services.
import { authService } from '../identity/api/authService';
import { fetchMyUserProfile } from '../identity/api/myUserProfileQuery';
import { userProfileService } from '../identity/api/userProfileService';
import { recordUsageEvent } from '../notifications/usageEvents/recordUsageEvent';
import { realtimeHub } from '../workspaces/realtime/hubConnection';
import { installAuthInterceptors } from '../core/http/authInterceptors';
import { httpClient } from '../core/http/httpClient';
import { prefetchMainData } from '../core/state/mainDataPrefetch';
import { queryClient } from '../core/state/queryClient';
import { useAppStore } from '../core/state/store/appStore';
import { createSessionFlows } from './sessionFlows';
import { installSessionReset } from './sessionReset';

export function setPresence(muted: boolean): Promise<void> {
  return userProfileService.setPushNotificationStatus(muted);
}

export const sessionFlows = createSessionFlows({
  queryClient,
  hub: realtimeHub,
  recordUsageEvent,
  setPresence,
  prefetchMainData,
  fetchMyUserProfile,
  logout: () => authService.logout(),
});

/** Awaited by the sign-in screen once the token set is stored. Rejects when the profile step fails. */
export const completeSignIn = sessionFlows.completeSignIn;
/** Called by the sign-up screens once the account's tokens are stored. */
export const completeSignUp = sessionFlows.completeSignUp;
/** The sign-out sequence; also run by a refused refresh and by the deletion of the own profile. */
export const signOut = sessionFlows.signOut;

let installed = false;

/** The shell's page-wide wiring: the request interceptors, and the reset that follows every sign-out. */
export function installShellServices(): void {
  if (installed) return;
  installed = true;
  installSessionReset(queryClient, realtimeHub);
  installAuthInterceptors(httpClient, {
    auth: authService,
    hub: {
      isInitialized: () => realtimeHub.initialized,
      ensureConnection: () => realtimeHub.ensureConnection(),
    },
    currentPath: () => window.location.pathname,
    onRefreshSucceeded: () => {
      useAppStore.getState().setWebsocketsInitialized(false);
      void realtimeHub.ensureConnection();
    },
    onRefreshFailed: () => void signOut(),
  });
}
