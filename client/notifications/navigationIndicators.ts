import { useQuery } from '@tanstack/react-query';
import { useLocation } from 'react-router-dom';
import { inDesktopShell } from '../core/host/host';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { receivedInvitations, type BadgeSources } from './badge/badgeCount';

export interface DotsView {
  /** The workspace open on "/workspaces" while the user can see it (window active, or no desktop shell). */
  watchedWorkspaceId: string | null;
}

function countOutside(list: unknown, workspaceId: string | null): number {
  if (!Array.isArray(list)) return 0;
  if (workspaceId === null) return list.length;
  return list.filter((item: { workspace_id?: unknown } | null) => String(item?.workspace_id) !== workspaceId).length;
}

/**
 * The navigation's dots: Messages when unread messages, new reactions or member requests wait (those
 * of the conversation being watched not counted), Connections when invitations were received.
 */
export function navigationDots(sources: BadgeSources, view: DotsView): { workspaces: boolean; people: boolean } {
  const pending =
    countOutside(sources.unread, view.watchedWorkspaceId) +
    countOutside(sources.reactions, view.watchedWorkspaceId) +
    countOutside(sources.requests, null);
  const received = receivedInvitations(sources.invitations);
  return { workspaces: pending > 0, people: Array.isArray(received) && received.length > 0 };
}

function useCached(queryKey: readonly unknown[]): unknown {
  return useQuery({ queryKey, enabled: false }).data;
}

/** The dots of the navigation, read from the cache. */
export function useNavigationIndicators(): { workspaces: boolean; people: boolean } {
  const { pathname } = useLocation();
  const selected = useAppStore((s) => s.selectedWorkspaceId);
  const active = useAppStore((s) => s.appIsActive);
  const watched = pathname === '/workspaces' && (active || !inDesktopShell()) ? selected : null;
  return navigationDots(
    {
      unread: useCached(queryKeys.getUnreadWorkspaceMessages()),
      reactions: useCached(queryKeys.getNewMessageReactions()),
      requests: useCached(queryKeys.getPendingUserRequests()),
      invitations: useCached(queryKeys.getInvitations()),
    },
    { watchedWorkspaceId: watched },
  );
}
