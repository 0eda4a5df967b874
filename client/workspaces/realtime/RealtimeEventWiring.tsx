import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import { useAppStore } from '../../core/state/store/appStore';
import { useProfileDeletedHandler } from '../../identity/hooks/useProfileDeletedHandler';
import { trackException } from '../../notifications/telemetry/telemetry';
import { peopleHubHandlers } from '../../people/peopleHubEvents';
import { noteHubHandlers } from '../../vault/notes/noteHubEvents';
import { passwordHubHandlers } from '../../vault/passwords/passwordHubEvents';
import { vaultHubHandlers } from '../../vault/vaultHubEvents';
import { pullMessageChanges } from '../api/messageChanges';
import { fileHubHandlers } from '../files/fileHubEvents';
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
      ...fileHubHandlers(queryClient),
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
export function RealtimeEventWiring({
  signedIn,
  signOut,
  attention,
}: {
  signedIn: boolean;
  signOut: () => Promise<void>;
  /** Adds what the events mean for the counts and alerts (notifications' withAttention). */
  attention?: (handlers: Record<string, HubEventHandler>) => Record<string, HubEventHandler>;
}) {
  const initialized = useAppStore((s) => s.websocketsInitialized);
  const appHandlers = useAppHubHandlers(signOut);
  const handlers = useMemo(() => (attention ? attention(appHandlers) : appHandlers), [attention, appHandlers]);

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

  // A new connection, or the current one back after a loss, has missed whatever happened meanwhile.
  // This runs after the handlers are in place, so nothing falls between the pull and the events.
  const queryClient = useQueryClient();
  useEffect(() => {
    if (!initialized || !signedIn) return;
    const pull = () => void pullMessageChanges(queryClient);
    pull();
    return realtimeHub.onReconnected(pull);
  }, [initialized, signedIn, queryClient]);

  return null;
}
