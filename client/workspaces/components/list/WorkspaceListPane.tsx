import { ActionIcon, Badge, Box, Group, Stack, Tabs, Title } from '@mantine/core';
import { useCallback, useState } from 'react';
import { Virtuoso } from 'react-virtuoso';
import { useAppStore } from '../../../core/state/store/appStore';
import { isSupportAccount } from '../../../identity/api/myUserProfileQuery';
import { useOnline } from '../../../identity/hooks/useOnline';
import { SearchField } from '../../../vault/components/folders/SearchField';
import { sameId } from '../../../vault/vaultRecords';
import { selectFromList, selectSearchHit, switchTab } from '../../listSelection';
import { DIRECT_TAB, GROUPS_TAB, showsActivityDot, tabLabels, type ActivityLists, type TabBadges } from '../../workspaceList';
import type { Workspace } from '../../workspaceRecords';
import { searchBoxEnabled } from '../../workspaceSearch';
import { CreateGroupDialog } from './CreateGroupDialog';
import { SearchResultList } from './SearchResultList';
import type { ListSearch } from './useListSearch';
import { WorkspaceRow } from './WorkspaceRow';

export interface WorkspaceListPaneProps {
  wide: boolean;
  tab: number;
  /** The tab's conversations; `rows` are those listed (narrowed by an active term). */
  tabRows: Workspace[];
  rows: Workspace[];
  badges: TabBadges;
  activity: ActivityLists;
  ignoredWorkspaceId: string | null;
  ownUserId: string | undefined;
  ownRoleId: string | number | undefined;
  search: ListSearch;
  /** Shown instead of the rows when the tab has none. */
  emptyList: React.ReactNode;
}

function PlusIcon() {
  return (
    <svg width={20} height={20} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2.4} strokeLinecap="round" aria-hidden="true">
      <path d="M12 5v14M5 12h14" />
    </svg>
  );
}

/** The left pane: the two tabs with their counts, the search box and the list or the search result. */
export function WorkspaceListPane({ wide, tab, tabRows, rows, badges, activity, ignoredWorkspaceId, ownUserId, ownRoleId, search, emptyList }: WorkspaceListPaneProps) {
  const online = useOnline();
  const selectedWorkspaceId = useAppStore((s) => s.selectedWorkspaceId);
  const workspaceIndex = useAppStore((s) => s.workspaceIndex);
  const [creating, setCreating] = useState(false);
  const labels = tabLabels(ownRoleId);
  const searchActive = search.result !== null;

  const select = useCallback(
    (workspaceId: string) => {
      if (!wide) useAppStore.getState().setWorkspaceIndex(Math.max(0, rows.findIndex((w) => sameId(w.workspace_id, workspaceId))));
      selectFromList(workspaceId, wide);
    },
    [rows, wide],
  );

  const tabButton = (index: number, count: number) => (
    <Tabs.Tab value={String(index)} rightSection={count > 0 ? <Badge size="sm" circle>{count}</Badge> : null}>
      {labels[index]}
    </Tabs.Tab>
  );

  return (
    <Stack gap={0} h="100%" w={wide ? 340 : '100%'} style={{ borderRight: wide ? '1px solid var(--mantine-color-gray-3)' : undefined, flexShrink: 0 }}>
      <Group px="lg" pt="lg" justify="space-between">
        <Title order={1} fw={700} fz={26}>
          Messages
        </Title>
        {tab === GROUPS_TAB && !isSupportAccount({ role_id: ownRoleId }) && (
          <ActionIcon color="green" radius="xl" size="lg" aria-label="Create Group" title="Create Group" disabled={!online} onClick={() => setCreating(true)}>
            <PlusIcon />
          </ActionIcon>
        )}
      </Group>
      <Tabs value={String(tab)} onChange={(value) => switchTab(Number(value ?? DIRECT_TAB), wide, searchActive)} px="lg" pt="sm">
        <Tabs.List grow>
          {tabButton(DIRECT_TAB, badges.direct)}
          {tabButton(GROUPS_TAB, badges.groups)}
        </Tabs.List>
      </Tabs>
      <Box px="lg" py="sm">
        <SearchField
          term={search.term}
          onCommit={search.submit}
          disabled={!searchBoxEnabled(tabRows, search.term, ownUserId)}
          label="Search conversations"
        />
      </Box>
      <Box style={{ flex: 1, minHeight: 0 }} data-testid="workspace-list">
        {search.result ? (
          <SearchResultList
            result={search.result}
            term={search.term}
            searching={search.searching}
            ownUserId={ownUserId}
            onSelectWorkspace={select}
            onSelectHit={(hit) => selectSearchHit(hit, wide)}
          />
        ) : rows.length === 0 ? (
          emptyList
        ) : (
          <Virtuoso
            style={{ height: '100%' }}
            data={rows}
            initialTopMostItemIndex={wide ? 0 : Math.min(workspaceIndex, Math.max(0, rows.length - 1))}
            computeItemKey={(_, workspace) => String(workspace.workspace_id)}
            itemContent={(_, workspace) => (
              <WorkspaceRow
                workspace={workspace}
                ownUserId={ownUserId}
                selected={sameId(workspace.workspace_id, selectedWorkspaceId)}
                activityDot={showsActivityDot(String(workspace.workspace_id), activity, ignoredWorkspaceId)}
                onSelect={select}
              />
            )}
          />
        )}
      </Box>
      {creating && <CreateGroupDialog wide={wide} onClose={() => setCreating(false)} />}
    </Stack>
  );
}
