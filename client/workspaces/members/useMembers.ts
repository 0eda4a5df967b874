// The member list of one conversation as its screens read it, from the caches.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { useMyUserProfile } from '../../identity/hooks/useMyUserProfile';
import { useOnline } from '../../identity/hooks/useOnline';
import { connectionsQuery } from '../../people/api/peopleQueries';
import type { Connection } from '../../people/peopleRecords';
import type { Workspace } from '../workspaceRecords';
import { displayedMembers, pendingEntries, type MemberEntry, type MemberRow } from './memberList';
import { membershipRules, type MembershipRules } from './membershipRules';

const NO_CONNECTIONS: Connection[] = [];

export function useMemberEntries(workspaceId: string): MemberEntry[] | undefined {
  return useQuery<MemberEntry[]>({ queryKey: queryKeys.getWorkspaceAdditionalUsers({ workspaceId }) }).data;
}

export function useConnections(): Connection[] {
  return useQuery(connectionsQuery).data ?? NO_CONNECTIONS;
}

export function useOwnUserId(): string | undefined {
  const profile = useMyUserProfile();
  return profile?.user_id === undefined ? undefined : String(profile.user_id);
}

export function useMembershipRules(workspace: Workspace, ownUserId: string | undefined): MembershipRules {
  const online = useOnline();
  return useMemo(() => membershipRules(workspace, ownUserId, online), [workspace, ownUserId, online]);
}

export interface Members {
  entries: MemberEntry[] | undefined;
  rows: MemberRow[];
  pending: MemberEntry[];
}

export function useMembers(workspace: Workspace): Members {
  const workspaceId = String(workspace.workspace_id);
  const entries = useMemberEntries(workspaceId);
  const profile = useMyUserProfile();
  const connections = useConnections();
  return useMemo(() => {
    const ownUserId = profile?.user_id === undefined ? undefined : String(profile.user_id);
    return {
      entries,
      rows: displayedMembers(workspace, entries, { ownUserId, ownProfile: profile, connections }),
      pending: pendingEntries(entries),
    };
  }, [workspace, entries, profile, connections]);
}
