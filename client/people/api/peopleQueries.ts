// The people subsystem's cached lists: their options, the hooks that read them and the default
// operations registered per key.
import { queryOptions, useQuery, type QueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { useMyUserProfile } from '../../identity/hooks/useMyUserProfile';
import { visibleConnections } from '../peopleList';
import type { Connection, InvitationList } from '../peopleRecords';
import { connectionService, type ConnectionService } from './connectionService';
import { invitationService, type InvitationService } from './invitationService';

const LIST_OPTIONS = { staleTime: 0, gcTime: Infinity, refetchOnReconnect: 'always' } as const;

const fetchConnections = (service: ConnectionService) => ({ signal }: { signal: AbortSignal }): Promise<Connection[]> => service.getConnections(signal);
const fetchInvitations = (service: InvitationService) => ({ signal }: { signal: AbortSignal }): Promise<InvitationList> => service.getInvitations(signal);

export const connectionsQuery = queryOptions({ queryKey: queryKeys.getConnections(), queryFn: fetchConnections(connectionService), ...LIST_OPTIONS });
export const invitationsQuery = queryOptions({ queryKey: queryKeys.getInvitations(), queryFn: fetchInvitations(invitationService), ...LIST_OPTIONS });

export function registerPeopleOperations(
  client: QueryClient,
  { connections = connectionService, invitations = invitationService }: { connections?: ConnectionService; invitations?: InvitationService } = {},
): void {
  client.setQueryDefaults(queryKeys.getConnections(), { queryFn: fetchConnections(connections), ...LIST_OPTIONS });
  client.setQueryDefaults(queryKeys.getInvitations(), { queryFn: fetchInvitations(invitations), ...LIST_OPTIONS });
}

const NO_CONNECTIONS: Connection[] = [];
const NO_INVITATIONS: InvitationList = { sent: [], received: [] };

export interface PeopleData {
  /** The connections shown: without the own record. */
  connections: Connection[];
  invitations: InvitationList;
  loading: boolean;
}

export function usePeopleData(): PeopleData {
  const profile = useMyUserProfile();
  const connections = useQuery(connectionsQuery);
  const invitations = useQuery(invitationsQuery);
  const ownUserId = profile?.user_id === undefined ? undefined : String(profile.user_id);
  const connectionData = connections.data ?? NO_CONNECTIONS;
  const shown = useMemo(() => visibleConnections(connectionData, ownUserId), [connectionData, ownUserId]);
  return {
    connections: shown,
    invitations: invitations.data ?? NO_INVITATIONS,
    loading: connections.isLoading || invitations.isLoading,
  };
}

/** The invitations as cached, without fetching (the dialogs and the profile's action read them). */
export function useInvitations(): InvitationList {
  return useQuery(invitationsQuery).data ?? NO_INVITATIONS;
}
