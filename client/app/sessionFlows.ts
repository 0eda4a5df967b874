import type { QueryClient } from '@tanstack/react-query';
import { USAGE_EVENTS } from '../notifications/usageEvents/eventNames';
import type { RecordUsageEvent } from '../notifications/usageEvents/usageEvents';
import type { UserProfile } from '../identity/api/userProfileService';
import { queryKeys } from '../core/state/queryKeys';
import { useSession, writeTosValid } from '../core/session/session';

export interface SessionHub {
  renew(): Promise<void>;
  disconnect(): Promise<void>;
}

export interface SessionFlowDeps {
  queryClient: QueryClient;
  hub: SessionHub;
  recordUsageEvent: RecordUsageEvent;
  /** The presence operation: `muted` true while the user is at the desktop. */
  setPresence(muted: boolean): Promise<void>;
  prefetchMainData(client: QueryClient): Promise<void>;
  prefetchMyUserProfile(client: QueryClient): Promise<void>;
  /** Clears local storage and resets the store 100 ms later. */
  logout(): void;
}

export interface SessionFlows {
  completeSignIn: () => Promise<void>;
  completeSignUp: () => void;
  signOut: () => Promise<void>;
}

export function createSessionFlows(deps: SessionFlowDeps): SessionFlows {
  let signingOut: Promise<void> | null = null;

  const runSignOut = async () => {
    useSession.setState({ signingOut: true });
    // Neither a failed presence update nor a lost event may keep the user signed in.
    await deps.setPresence(false).catch(() => undefined);
    await deps.recordUsageEvent(USAGE_EVENTS.application.LOGOUT, true).catch(() => undefined);
    useSession.setState({ signingOut: false });
    // The hub goes first: its flag lives in the store, which must not write `app-state` back after
    // the storage is cleared.
    const disconnected = deps.hub.disconnect().catch(() => undefined);
    deps.logout();
    deps.queryClient.clear();
    await disconnected;
  };

  return {
    completeSignIn: async () => {
      void deps.hub.renew();
      void deps.prefetchMainData(deps.queryClient);
      await deps.prefetchMyUserProfile(deps.queryClient);
      const profile = deps.queryClient.getQueryData<UserProfile>(queryKeys.getMyUserProfile());
      writeTosValid(profile?.tos_valid);
      await deps.recordUsageEvent(USAGE_EVENTS.application.LOGIN, true);
    },

    completeSignUp: () => {
      void deps.hub.renew();
    },

    signOut: () => {
      signingOut ??= runSignOut().finally(() => {
        signingOut = null;
      });
      return signingOut;
    },
  };
}
