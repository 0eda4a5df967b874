// Readers of the conversation caches for the Workspaces page and its panes.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import type { UserProfile } from '../../identity/api/userProfileService';
import { useMyUserProfile } from '../../identity/hooks/useMyUserProfile';
import type { InvitationList } from '../../people/peopleRecords';
import { dedupeMessages } from '../messages/messageRules';
import { withInviteeNames } from '../pendingInvitees';
import { sameId } from '../../vault/vaultRecords';
import type { ActivityLists } from '../workspaceList';
import type { ActivityElement, Message, Workspace, WorkspaceMessages } from '../workspaceRecords';

const NO_WORKSPACES: Workspace[] = [];
const NO_MESSAGES: Message[] = [];
const NO_ELEMENTS: ActivityElement[] = [];

/** The cached list as loaded, hidden and archived ones included; the list pane filters it. */
export function useWorkspaceList(): Workspace[] {
  const list = useQuery<Workspace[]>({ queryKey: queryKeys.getWorkspaces() }).data ?? NO_WORKSPACES;
  // Read as the people screens cached them; this list never fetches them itself.
  const invitations = useQuery<InvitationList>({ queryKey: queryKeys.getInvitations(), enabled: false }).data;
  return useMemo(() => withInviteeNames(list, invitations), [list, invitations]);
}

const selectMessages = (data: WorkspaceMessages): Message[] => dedupeMessages(data.messages ?? []);

/** Newest first, one entry per id; empty while none are cached. */
export function useWorkspaceMessages(workspaceId: string | null | undefined): Message[] {
  const id = workspaceId ?? '';
  return (
    useQuery({
      queryKey: queryKeys.getWorkspaceMessages({ workspaceId: id }),
      enabled: id !== '',
      select: selectMessages,
    }).data ?? NO_MESSAGES
  );
}

export function useActivityLists(): ActivityLists {
  const unread = useQuery<ActivityElement[]>({ queryKey: queryKeys.getUnreadWorkspaceMessages() }).data;
  const newReactions = useQuery<ActivityElement[]>({ queryKey: queryKeys.getNewMessageReactions() }).data;
  const pendingRequests = useQuery<ActivityElement[]>({ queryKey: queryKeys.getPendingUserRequests() }).data;
  return { unread: unread ?? NO_ELEMENTS, newReactions: newReactions ?? NO_ELEMENTS, pendingRequests: pendingRequests ?? NO_ELEMENTS };
}

export function useCurrentWorkspace(): Workspace | undefined {
  const selected = useAppStore((s) => s.selectedWorkspaceId);
  const list = useWorkspaceList();
  return selected === null ? undefined : list.find((w) => sameId(w.workspace_id, selected));
}

export function useSignedInUser(): UserProfile | undefined {
  return useMyUserProfile();
}
