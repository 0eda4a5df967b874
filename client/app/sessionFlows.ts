import type { QueryClient } from '@tanstack/react-query';
import { USAGE_EVENTS } from '../notifications/usageEvents/eventNames';
import type { RecordUsageEvent } from '../notifications/usageEvents/usageEvents';
import type { UserProfile } from '../identity/api/userProfileService';
import { useSession, writeTosValid } from '../core/session/session';
import { waitAtMost } from './waitAtMost';

export interface SessionHub {
  renew(): Promise<void>;
}

export interface SessionFlowDeps {
  queryClient: QueryClient;
  hub: SessionHub;
  recordUsageEvent: RecordUsageEvent;
  /** The presence operation: `muted` true while the user is at the desktop. */
  setPresence(muted: boolean): Promise<void>;
  prefetchMainData(client: QueryClient): Promise<void>;
  /** Fetches the own profile afresh and keeps it; rejects when it cannot be had. */
  fetchMyUserProfile(client: QueryClient): Promise<UserProfile>;
  /** Clears local storage (the cache and the hub follow, see sessionReset) and resets the store 100 ms later. */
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
    // Neither a failed nor an unanswered presence update or event may keep the user signed in.
    await waitAtMost(
      (async () => {
        await deps.setPresence(false).catch(() => undefined);
        await deps.recordUsageEvent(USAGE_EVENTS.application.LOGOUT, true).catch(() => undefined);
      })(),
    );
    useSession.setState({ signingOut: false });
    deps.logout();
  };

  return {
    completeSignIn: async () => {
      void deps.hub.renew();
      void deps.prefetchMainData(deps.queryClient).catch(() => undefined);
      let profile: UserProfile;
      try {
        profile = await deps.fetchMyUserProfile(deps.queryClient);
      } catch (failure) {
        // Without the profile the terms cannot be known to be accepted; the guard asks for them.
        writeTosValid(undefined);
        throw failure;
      }
      writeTosValid(profile.tos_valid);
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
