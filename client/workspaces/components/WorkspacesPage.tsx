import { Box, Group, Stack } from '@mantine/core';
import { skipToken, useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { EmptyState } from '../../core/ui/EmptyPage';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import { useActivityLists, useCurrentWorkspace, useSignedInUser, useWorkspaceList } from '../hooks/useWorkspaceData';
import { useDisplayMode } from '../files/displayMode';
import { WorkspaceFilesView } from '../files/WorkspaceFilesView';
import { useTypingSubscription } from '../typing/typing';
import { GROUPS_TAB, ignoredWorkspace, listedWorkspaces, tabBadges, tabWorkspaces, type ConnectionDates } from '../workspaceList';
import { ConfirmProvider } from '../members/ConfirmDialog';
import { ConversationPane } from './conversation/ConversationPane';
import { DetailsPanel } from './details/DetailsPanel';
import { WorkspaceHeader } from './details/WorkspaceHeader';
import { useListSearch } from './list/useListSearch';
import { WorkspaceListPane } from './list/WorkspaceListPane';

const NO_CONNECTIONS: ConnectionDates[] = [];

/** The connections as cached by the people screens; this page never fetches them itself. */
function useCachedConnections(): ConnectionDates[] {
  return useQuery<ConnectionDates[]>({ queryKey: queryKeys.getConnections(), queryFn: skipToken }).data ?? NO_CONNECTIONS;
}

/** "/workspaces": the conversation list on the left, the open conversation (or its details) on the right. */
export default function WorkspacesPage() {
  useTypingSubscription();
  const wide = useLayoutMode() === 'wide';
  const list = useWorkspaceList();
  const activity = useActivityLists();
  const profile = useSignedInUser();
  const connections = useCachedConnections();
  const current = useCurrentWorkspace();
  const tab = useAppStore((s) => s.workspaceTabIndex);
  const selectedWorkspaceId = useAppStore((s) => s.selectedWorkspaceId);
  const appIsActive = useAppStore((s) => s.appIsActive);
  const detailsOpen = useAppStore((s) => s.workspaceDetailsView);
  const displayMode = useDisplayMode((s) => s.mode);
  const ownUserId = profile?.user_id === undefined ? undefined : String(profile.user_id);

  const tabRows = useMemo(() => tabWorkspaces(list, { tab, activity, connections, ownUserId }), [list, tab, activity, connections, ownUserId]);
  const search = useListSearch(tabRows, tab, ownUserId);
  const rows = useMemo(
    () => listedWorkspaces(list, { tab, activity, connections, ownUserId, term: search.term }),
    [list, tab, activity, connections, ownUserId, search.term],
  );
  const ignoredWorkspaceId = ignoredWorkspace(selectedWorkspaceId, appIsActive);
  const badges = useMemo(() => tabBadges(list, activity, ignoredWorkspaceId), [list, activity, ignoredWorkspaceId]);
  // A hidden conversation is not shown even while it is still the selected one.
  const open = current && !current.hidden ? current : undefined;

  const connected = connections.some((c) => [1, 2].includes(Number(c.role_id)));
  let noneOpenText = 'You’ll need to connect with others in order to send messages.';
  if (search.result) noneOpenText = 'Select one of the search results to view its contents.';
  else if (connected) noneOpenText = 'Select a conversation to view messages and files.';
  const emptyList =
    tab === GROUPS_TAB ? (
      <EmptyState heading="No Groups" text="Click the green plus-button to create a new group." />
    ) : (
      <EmptyState heading="Send a Message" text={noneOpenText} />
    );

  let right: React.ReactNode;
  if (open && detailsOpen) right = <DetailsPanel key={open.workspace_id} workspace={open} ownUserId={ownUserId} wide={wide} />;
  else if (open) {
    right = (
      <Stack gap={0} h="100%">
        <WorkspaceHeader workspace={open} ownUserId={ownUserId} wide={wide} />
        <Box style={{ flex: 1, minHeight: 0 }}>
          {displayMode === 'files' ? (
            <WorkspaceFilesView key={open.workspace_id} workspaceId={String(open.workspace_id)} />
          ) : (
            <ConversationPane key={open.workspace_id} workspaceId={String(open.workspace_id)} />
          )}
        </Box>
      </Stack>
    );
  } else if (tabRows.length > 0) {
    right = <EmptyState heading="Send a Message" text={noneOpenText} />;
  }

  const listPane = (
    <WorkspaceListPane
      wide={wide}
      tab={tab}
      tabRows={tabRows}
      rows={rows}
      badges={badges}
      activity={activity}
      ignoredWorkspaceId={ignoredWorkspaceId}
      ownUserId={ownUserId}
      ownRoleId={profile?.role_id}
      search={search}
      emptyList={emptyList}
    />
  );

  if (!wide) {
    return (
      <ConfirmProvider>
        <Box h="100%">{open ? right : listPane}</Box>
      </ConfirmProvider>
    );
  }
  return (
    <ConfirmProvider>
      <Group h="100%" gap={0} wrap="nowrap" align="stretch" data-testid="workspaces-page">
        {listPane}
        <Box style={{ flex: 1, minWidth: 0 }} h="100%">
          {right}
        </Box>
      </Group>
    </ConfirmProvider>
  );
}
