import { Box, Button, Center, Group, Loader, Stack, Text, TextInput, Title } from '@mantine/core';
import { useEffect, useMemo, useState } from 'react';
import { useAppStore } from '../../core/state/store/appStore';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import { useOnline } from '../../identity/hooks/useOnline';
import { sameId } from '../../vault/vaultRecords';
import { usePeopleData } from '../api/peopleQueries';
import { useGoToDirectMessages } from '../hooks/useDirectMessages';
import { peopleRows, searchEnabled } from '../peopleList';
import type { Connection, Invitation, InvitationKind } from '../peopleRecords';
import { ConnectionProfilePane } from './ConnectionProfilePane';
import { PeopleList } from './PeopleList';
import { ROW_HEIGHT } from './PeopleRows';
import { RemoveMemberDialog } from './RemoveMemberDialog';

function viewInvitation(invitation: Invitation, kind: InvitationKind): void {
  const store = useAppStore.getState();
  store.setSelectedInvitationId(String(invitation.invitation_id));
  if (kind === 'sent') store.setSentInvitationsModalIsOpen(true);
  else store.setReceivedInvitationsModalIsOpen(true);
}

/** "/people": connections and invitations on the left, the selected connection's profile on the right. */
export default function PeoplePage() {
  const wide = useLayoutMode() === 'wide';
  const online = useOnline();
  const { connections, invitations, loading } = usePeopleData();
  const term = useAppStore((s) => s.peopleSearchTerm);
  const selectedId = useAppStore((s) => s.selectedConnectionId);
  const goToDirectMessages = useGoToDirectMessages();
  const [removing, setRemoving] = useState<Connection | null>(null);

  // Leaving the page forgets the selected connection.
  useEffect(() => () => useAppStore.getState().setSelectedConnectionId(null), []);

  const rows = useMemo(() => peopleRows(connections, invitations, term), [connections, invitations, term]);
  const selected = connections.find((c) => sameId(c.connection_id, selectedId));
  const canSearch = searchEnabled(connections);

  const list = (
    <Stack gap={0} h="100%" w={wide ? 380 : '100%'} style={{ borderRight: wide ? '1px solid var(--mantine-color-gray-3)' : undefined, flexShrink: 0 }}>
      <Title order={1} size="h2" p="lg" pb="sm">Connections</Title>
      <Box px="lg" pb="sm">
        <TextInput
          placeholder="Search"
          aria-label="Search"
          value={term}
          disabled={!canSearch}
          onChange={(e) => useAppStore.getState().setPeopleSearchTerm(e.currentTarget.value)}
        />
      </Box>
      <Box style={{ flex: 1, minHeight: 0 }}>
        {loading ? (
          <Center h="100%"><Loader data-testid="people-loading" /></Center>
        ) : (
          <PeopleList
            rows={rows}
            rowHeight={wide ? ROW_HEIGHT.wide : ROW_HEIGHT.narrow}
            searchTerm={term}
            onDirectMessages={(connection) => goToDirectMessages(connection, 0)}
            onViewInvitation={viewInvitation}
          />
        )}
      </Box>
      <Box p="md" style={{ borderTop: '1px solid var(--mantine-color-gray-3)' }}>
        <Button fullWidth disabled={!online} onClick={() => useAppStore.getState().setInviteMemberModalIsOpen(true)}>Invite Member</Button>
      </Box>
    </Stack>
  );

  const pane = selected ? (
    <ConnectionProfilePane
      key={String(selected.connection_id)}
      connection={selected}
      onRemove={() => setRemoving(selected)}
      onBack={wide ? undefined : () => useAppStore.getState().setSelectedConnectionId(null)}
    />
  ) : null;

  return (
    <Group h="100%" gap={0} wrap="nowrap" align="stretch" data-testid="people-page">
      {(wide || !pane) && list}
      {wide && (
        <Box style={{ flex: 1, minWidth: 0 }} h="100%">
          {pane ?? (connections.length > 0 && <Center h="100%"><Text c="dimmed">Select a connection to view their profile.</Text></Center>)}
        </Box>
      )}
      {!wide && pane && <Box w="100%" h="100%">{pane}</Box>}
      <RemoveMemberDialog connection={removing} onClose={() => setRemoving(null)} />
    </Group>
  );
}
