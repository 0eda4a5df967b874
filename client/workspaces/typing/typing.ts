// The typing indicator: posts while the user types, and the list of others typing per workspace,
// each entry ending 3500 ms after that user's last typing event or at once with their message.
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import { useAppStore } from '../../core/state/store/appStore';
import type { TypingMember } from '../../core/state/store/workspaceSlice';
import { ownUserId } from '../../identity/api/myUserProfileQuery';
import { workspaceService } from '../api/workspaceService';
import { edgeDebounce } from '../edgeDebounce';
import { realtimeHub } from '../realtime/hubConnection';
import { sameId } from '../../vault/vaultRecords';
import { idText } from '../workspaceRecords';

export const TYPING_EVENT = 'user-typing-workspace-message';
export const TYPING_EXPIRY_MS = 3500;
const TYPING_POST_WAIT_MS = 2000;

export function typingText(members: { first_name?: string }[]): string {
  if (members.length === 1) return `${members[0].first_name ?? ''} is typing...`;
  if (members.length === 2) return `${members[0].first_name ?? ''} and ${members[1].first_name ?? ''} are typing...`;
  if (members.length > 2) return 'Several users are typing...';
  return 'Users are typing...';
}

// One timer per workspace and user.
const expiries = new Map<string, ReturnType<typeof setTimeout>>();
const expiryKey = (workspaceId: string, userId: string) => `${workspaceId}\u0000${userId}`;

/** The user's message arrived: they are no longer typing there. */
export function stopTyping(workspaceId: string, userId: string): void {
  const key = expiryKey(workspaceId, userId);
  clearTimeout(expiries.get(key));
  expiries.delete(key);
  useAppStore.getState().removeMemberTyping(workspaceId, userId);
}

export function onTypingEvent(client: QueryClient, payload: unknown): void {
  const { workspace_id, user } = (payload ?? {}) as { workspace_id?: unknown; user?: TypingMember };
  const workspaceId = idText(workspace_id);
  const userId = idText(user?.user_id);
  if (workspaceId === undefined || !user || userId === undefined || userId === ownUserId(client)) return;
  const store = useAppStore.getState();
  store.addMemberTyping(workspaceId, { ...user, user_id: userId });
  if (sameId(store.selectedWorkspaceId, workspaceId) && store.atWorkspaceBottom) store.setForceMessageScroll(true);
  const key = expiryKey(workspaceId, userId);
  clearTimeout(expiries.get(key));
  expiries.set(key, setTimeout(() => stopTyping(workspaceId, userId), TYPING_EXPIRY_MS));
}

/** Mounted by the Workspaces page: typing events are only followed while it is shown. */
export function useTypingSubscription(): void {
  const client = useQueryClient();
  const initialized = useAppStore((s) => s.websocketsInitialized);
  useEffect(() => {
    if (!initialized) return;
    realtimeHub.on(TYPING_EVENT, (payload) => onTypingEvent(client, payload));
    return () => realtimeHub.off(TYPING_EVENT);
  }, [client, initialized]);
}

/** `notify()` on every change of the composer text; `cancel()` when the message is sent. */
export function useTypingNotifier(workspaceId: string): { notify(): void; cancel(): void } {
  const debounced = useMemo(
    () =>
      edgeDebounce(() => {
        workspaceService.sendTypingMessage(workspaceId).catch(() => undefined);
      }, TYPING_POST_WAIT_MS),
    [workspaceId],
  );
  useEffect(() => () => debounced.cancel(), [debounced]);
  return useMemo(() => ({ notify: () => debounced(), cancel: () => debounced.cancel() }), [debounced]);
}
