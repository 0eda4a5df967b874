import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import { useAppStore } from '../../core/state/store/appStore';
import { useProfileDeletedHandler } from '../../identity/hooks/useProfileDeletedHandler';
import { trackException } from '../../notifications/telemetry/telemetry';
import { peopleHubHandlers } from '../../people/peopleHubEvents';
import { noteHubHandlers } from '../../vault/notes/noteHubEvents';
import { passwordHubHandlers } from '../../vault/passwords/passwordHubEvents';
import { vaultHubHandlers } from '../../vault/vaultHubEvents';
import { realtimeHub, type HubEventHandler } from './hubConnection';
import { onUserProfilePhotoUpload, onUserProfileUpdated } from './profileEvents';
import { workspaceHubHandlers } from './workspaceHubEvents';

/** A handler never throws into the hub client: a failure is reported and the event dropped. */
function guarded(eventName: string, handler: HubEventHandler): HubEventHandler {
  return (payload) => {
    try {
      handler(payload);
    } catch (error) {
      trackException(error, { errorId: 'hub event', name: eventName });
    }
  };
}

/** The application-wide hub handlers, one per event name. */
function useAppHubHandlers(signOut: () => Promise<void>): Record<string, HubEventHandler> {
  const queryClient = useQueryClient();
  const onProfileDeleted = useProfileDeletedHandler(signOut);
  return useMemo(
    () => ({
      'user-profile-updated': (payload) => onUserProfileUpdated(queryClient, payload),
      'user-profile-photo-upload': (payload) => onUserProfilePhotoUpload(queryClient, payload),
      'user-profile-deleted': onProfileDeleted,
      ...vaultHubHandlers(queryClient),
      ...passwordHubHandlers(queryClient),
      ...workspaceHubHandlers(queryClient),
      ...noteHubHandlers(queryClient),
      ...peopleHubHandlers(queryClient),
    }),
    [queryClient, onProfileDeleted],
  );
}

/**
 * Subscribes the application-wide events whenever the hub's listeners may be installed
 * (`websocketsInitialized`) and the user is signed in; unsubscribes them when that ends.
 */
export function RealtimeEventWiring({ signedIn, signOut }: { signedIn: boolean; signOut: () => Promise<void> }) {
  const initialized = useAppStore((s) => s.websocketsInitialized);
  const handlers = useAppHubHandlers(signOut);

  useEffect(() => {
    if (!initialized || !signedIn) return;
    const names = Object.keys(handlers);
    for (const name of names) {
      const handler = handlers[name];
      if (handler) realtimeHub.on(name, guarded(name, handler));
    }
    return () => {
      for (const name of names) realtimeHub.off(name);
    };
  }, [initialized, signedIn, handlers]);

  return null;
}
