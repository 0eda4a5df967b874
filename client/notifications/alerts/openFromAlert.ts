// "Open the workspace" and "open the People page" of a clicked alert.
import { useAppStore } from '../../core/state/store/appStore';
import { openWorkspace } from '../../workspaces/listSelection';
import { DIRECT_TAB, GROUPS_TAB } from '../../workspaces/workspaceList';
import type { AlertClick } from './alertTable';

export interface OpenDeps {
  currentPath(): string;
  navigate(path: string): void;
  /** The wide layout remembers the opened conversation for its tab. */
  wide(): boolean;
}

/**
 * The window is focused (by the host, or here in a browser), "/workspaces" shown unless it is, the
 * list's tab switched where the alert says, the workspace selected and scrolled to its newest message.
 */
export function openFromAlert(click: AlertClick, deps: OpenDeps): void {
  if (typeof window !== 'undefined') window.focus();
  const store = useAppStore.getState();
  if (click.kind === 'people') {
    store.setPeopleScreenTabIndex(click.tab);
    if (deps.currentPath() !== '/people') deps.navigate('/people');
    return;
  }
  if (deps.currentPath() !== '/workspaces') deps.navigate('/workspaces');
  if (click.tab) store.setWorkspaceTabIndex(click.tab === 'direct' ? DIRECT_TAB : GROUPS_TAB);
  openWorkspace(click.workspaceId, deps.wide());
}
