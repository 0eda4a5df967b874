// The open conversation's life: the pull when it opens, the settling moment, and when the read
// marker moves.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { inDesktopShell } from '../../../core/host/host';
import { queryKeys } from '../../../core/state/queryKeys';
import { useAppStore } from '../../../core/state/store/appStore';
import { useActivityLists, useWorkspaceMessages } from '../../hooks/useWorkspaceData';
import { fetchWorkspaceMessagesDelta } from '../../messages/messageCache';
import { updateReadMarker } from '../../readMarker';
import { sameId } from '../../../vault/vaultRecords';
import type { WorkspaceMessages } from '../../workspaceRecords';

export const SETTLE_MS = 300;
export const FIRST_READ_MARKER_MS = 1000;

/** Whether any list of the workspace's messages is cached yet. */
export function useMessagesLoaded(workspaceId: string): boolean {
  return useQuery<WorkspaceMessages, Error, true>({ queryKey: queryKeys.getWorkspaceMessages({ workspaceId }), select: () => true }).data === true;
}

/** In the desktop shell a new timeline ignores input for a moment while its rows settle. */
export function useSettling(): boolean {
  const [settling, setSettling] = useState(inDesktopShell);
  useEffect(() => {
    if (!settling) return;
    const timer = setTimeout(() => setSettling(false), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [settling]);
  return settling;
}

function markRead(client: ReturnType<typeof useQueryClient>, workspaceId: string): void {
  if (!useAppStore.getState().appIsActive) return;
  updateReadMarker(client, workspaceId).catch(() => undefined);
}

/** On opening: what changed since the cache was written, and the read marker a second after that. */
export function useOpeningPull(workspaceId: string): void {
  const client = useQueryClient();
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let open = true;
    void fetchWorkspaceMessagesDelta(client, workspaceId)
      .catch(() => undefined)
      .then(() => {
        if (open) timer = setTimeout(() => markRead(client, workspaceId), FIRST_READ_MARKER_MS);
      });
    return () => {
      open = false;
      clearTimeout(timer);
    };
  }, [client, workspaceId]);
}

interface MarkerTriggers {
  atBottom: boolean;
  newestId: string | undefined;
  newReactions: number;
  active: boolean;
}

/** Pure: whether the change from `before` to `now` is one on which the read marker moves. */
export function readMarkerTriggered(before: MarkerTriggers, now: MarkerTriggers): boolean {
  return (
    (now.atBottom && !before.atBottom) ||
    now.newestId !== before.newestId ||
    now.newReactions > before.newReactions ||
    (now.active && !before.active)
  );
}

/** Reaching the newest message, newer messages, new reactions and the application becoming active again. */
export function useReadMarkerTriggers(workspaceId: string, ready: boolean): void {
  const client = useQueryClient();
  const atBottom = useAppStore((s) => s.atWorkspaceBottom);
  const active = useAppStore((s) => s.appIsActive);
  const newest = useWorkspaceMessages(workspaceId)[0];
  const newReactions = useActivityLists().newReactions.filter((e) => sameId(e.workspace_id, workspaceId)).length;
  const newestId = newest === undefined ? undefined : String(newest.message_id);
  const previous = useRef<MarkerTriggers | undefined>(undefined);
  useEffect(() => {
    const now = { atBottom, newestId, newReactions, active };
    const before = previous.current;
    previous.current = now;
    if (before && ready && readMarkerTriggered(before, now)) markRead(client, workspaceId);
  }, [client, workspaceId, ready, atBottom, newestId, newReactions, active]);
}
