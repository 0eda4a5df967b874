import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { rememberForTab } from '../../listSelection';
import { cachedMessages } from '../../messages/messageCache';
import { dedupeMessages } from '../../messages/messageRules';
import { isActiveTerm } from '../../workspaceList';
import type { Workspace } from '../../workspaceRecords';
import { searchConversations, type WorkspaceSearchResult } from '../../workspaceSearch';

const SEARCHING_AFTERGLOW_MS = 100;

export interface ListSearch {
  term: string;
  result: WorkspaceSearchResult | null;
  searching: boolean;
  /** The committed text of the search box; "" closes the search. */
  submit: (term: string) => void;
}

/**
 * The local search over the tab's conversations. The conversation open when it starts is put aside
 * and reopened when the search closes.
 */
export function useListSearch(tabRows: readonly Workspace[], tab: number, ownUserId: string | undefined): ListSearch {
  const client = useQueryClient();
  const term = useAppStore((s) => s.workspacesSearchTerm);
  const [searching, setSearching] = useState(false);
  const putAside = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const result = useMemo(
    () =>
      searchConversations(
        tabRows.map((workspace) => ({
          workspace,
          messages: dedupeMessages(cachedMessages(client, String(workspace.workspace_id))?.messages ?? []),
        })),
        tab,
        term,
        ownUserId,
      ),
    [client, tabRows, tab, term, ownUserId],
  );

  const submit = useCallback((value: string) => {
    const store = useAppStore.getState();
    if (value === '') {
      store.setWorkspacesSearchTerm('');
      store.setSelectedMessageId(null);
      store.setSelectedWorkspaceFileId(null);
      if (putAside.current !== null) store.setSelectedWorkspaceId(putAside.current);
      putAside.current = null;
      return;
    }
    if (!isActiveTerm(value)) return;
    if (!isActiveTerm(store.workspacesSearchTerm)) putAside.current = store.selectedWorkspaceId;
    store.setSelectedWorkspaceId(null);
    rememberForTab(store.workspaceTabIndex, null);
    store.setForceMessageScroll(true);
    setSearching(true);
    store.setWorkspacesSearchTerm(value);
    void recordUsageEvent(USAGE_EVENTS.workspaces.SEARCHED_WORKSPACES_LIST, `search_term: ${value}`);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setSearching(false), SEARCHING_AFTERGLOW_MS);
  }, []);

  return { term, result, searching, submit };
}
