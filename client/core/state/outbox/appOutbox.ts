// The page's outbox, bound to the query cache: it follows the signed-in user and sends what waits
// whenever the network returns. The user is known before the own profile is fetched (an offline
// start), from the id kept beside the token set when the profile last arrived.
import { notifications } from '@mantine/notifications';
import { hashKey, onlineManager, type QueryClient } from '@tanstack/react-query';
import { isAuthenticated, onTokenSetChange } from '../../session/tokens';
import { queryKeys } from '../queryKeys';
import { registerReconnectSync } from '../reconnectSync';
import { createOutbox, type Outbox } from './outbox';
import { indexedDbStorage } from './outboxStorage';

/** Cleared with the rest of local storage at sign-out, like the token set it belongs to. */
export const OUTBOX_USER_KEY = 'outbox_user';
const LEGACY_KEY = /^pending-(?:passwords|notes|messages):(.+)$/;

export const outbox: Outbox = createOutbox({
  storage: indexedDbStorage(),
  online: () => onlineManager.isOnline(),
  legacyStorage: typeof localStorage === 'undefined' ? undefined : localStorage,
  onStorageFailure: () =>
    notifications.show({
      title: 'Offline Copy Not Kept',
      message: 'This device could not keep a copy of your latest changes. They are sent while you are online, but a change made offline is lost if TALVO closes before the network returns.',
      color: 'yellow',
      autoClose: 10000,
      withCloseButton: true,
    }),
});

/** The user whose journal a start-up reads: the last signed-in one, or the owner of entries an earlier version kept. */
export function startUpUser(storage: Storage): string | null {
  if (!isAuthenticated(storage)) return null;
  const kept = storage.getItem(OUTBOX_USER_KEY);
  if (kept) return kept;
  for (let i = 0; i < storage.length; i += 1) {
    const owner = LEGACY_KEY.exec(storage.key(i) ?? '')?.[1];
    if (owner) return owner;
  }
  return null;
}

function profileUserId(client: QueryClient): string | undefined {
  const id = client.getQueryData<{ user_id?: unknown }>(queryKeys.getMyUserProfile())?.user_id;
  return typeof id === 'string' || typeof id === 'number' ? String(id) : undefined;
}

/** Wires the outbox to the session, the own profile and the network; returns the unsubscriber. */
export function startOutbox(client: QueryClient, box: Outbox = outbox, storage: Storage = localStorage): () => void {
  void box.setUser(startUpUser(storage));
  const profileHash = hashKey(queryKeys.getMyUserProfile());
  const stopProfile = client.getQueryCache().subscribe((event) => {
    if (event.type !== 'updated' || event.query.queryHash !== profileHash) return;
    const userId = profileUserId(client);
    if (userId === undefined || !isAuthenticated(storage)) return;
    storage.setItem(OUTBOX_USER_KEY, userId);
    void box.setUser(userId);
  });
  const stopSession = onTokenSetChange(() => {
    if (!isAuthenticated(storage)) void box.setUser(null);
  });
  const stopReconnect = registerReconnectSync(() => box.kick());
  return () => {
    stopProfile();
    stopSession();
    stopReconnect();
  };
}
