// Opening and closing conversations from the list, and switching its tabs.
import { useAppStore } from '../core/state/store/appStore';
import { USAGE_EVENTS } from '../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../notifications/usageEvents/recordUsageEvent';
import { sameId } from '../vault/vaultRecords';
import { DIRECT_TAB } from './workspaceList';

/** Remembers the workspace as the current tab's, so that switching back reopens it (wide layout only). */
export function rememberForTab(tab: number, workspaceId: string | null): void {
  const store = useAppStore.getState();
  if (tab === DIRECT_TAB) store.setDmWorkspaceId(workspaceId);
  else store.setProjectWorkspaceId(workspaceId);
}

/** Opens a workspace from outside the list rows (a new group, a search result). */
export function openWorkspace(workspaceId: string, wide: boolean): void {
  const store = useAppStore.getState();
  store.setSelectedWorkspaceId(workspaceId);
  store.setForceMessageScroll(true);
  if (wide) rememberForTab(store.workspaceTabIndex, workspaceId);
}

function closePanels(): void {
  const store = useAppStore.getState();
  store.setWorkspaceDetailsView(false);
  store.setSelectedWorkspaceMemberId(null);
}

/**
 * A row was chosen. The open row closes, unless a search result is highlighted in it: then only the
 * highlight goes.
 */
export function selectFromList(workspaceId: string, wide: boolean): void {
  const store = useAppStore.getState();
  const highlighted = store.selectedMessageId !== null || store.selectedWorkspaceFileId !== null;
  store.setSelectedMessageId(null);
  store.setSelectedWorkspaceFileId(null);
  closePanels();
  store.setAtWorkspaceBottom(false);
  void recordUsageEvent(USAGE_EVENTS.workspaces.WORKSPACE_SELECTED, workspaceId);
  if (sameId(store.selectedWorkspaceId, workspaceId)) {
    if (!highlighted) store.setSelectedWorkspaceId(null);
    return;
  }
  openWorkspace(workspaceId, wide);
}

export interface SearchHit {
  workspaceId: string;
  messageId?: string;
  fileId?: string;
}

/** A search result was chosen: its workspace opens with the message or file highlighted; again, the highlight goes. */
export function selectSearchHit(hit: SearchHit, wide: boolean): void {
  const store = useAppStore.getState();
  const again =
    sameId(store.selectedWorkspaceId, hit.workspaceId) &&
    (hit.messageId ? sameId(store.selectedMessageId, hit.messageId) : sameId(store.selectedWorkspaceFileId, hit.fileId));
  closePanels();
  store.setSelectedMessageId(again ? null : (hit.messageId ?? null));
  store.setSelectedWorkspaceFileId(again ? null : (hit.fileId ?? null));
  if (!sameId(store.selectedWorkspaceId, hit.workspaceId)) openWorkspace(hit.workspaceId, wide);
}

/** In the wide layout and outside a search, the tab's remembered workspace reopens. */
export function switchTab(tab: number, wide: boolean, searching: boolean): void {
  const store = useAppStore.getState();
  if (tab === store.workspaceTabIndex) return;
  store.setWorkspaceTabIndex(tab);
  void recordUsageEvent(
    tab === DIRECT_TAB ? USAGE_EVENTS.workspaces.NAVIGATED_TO_DIRECT_WORKSPACES_TAB : USAGE_EVENTS.workspaces.NAVIGATED_TO_PROJECT_WORKSPACES_TAB,
    null,
  );
  if (wide && !searching) {
    closePanels();
    store.setSelectedWorkspaceId(tab === DIRECT_TAB ? store.dmWorkspaceId : store.projectWorkspaceId);
    store.setForceMessageScroll(true);
  }
}
