// Turning shared items into the composer's queue of the chosen conversation.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import type { ShareRequest } from '../../core/state/store/filesSlice';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isPictureType } from '../../vault/upload/uploadSource';
import { THUMBNAIL_SIZE } from '../../vault/vaultCache';
import { mediaTypeOf, type VaultFile } from '../../vault/vaultRecords';
import { storedFileItem } from '../attachments/queueItems';
import { openWorkspace } from '../listSelection';
import { DIRECT_TAB, GROUPS_TAB } from '../workspaceList';
import type { Workspace } from '../workspaceRecords';

export const SHARE_FAILED = {
  files: 'An Error Occurred During Import. Please try again.',
  item: 'An Error Occurred During Share. Please try again.',
} as const;

export function shareTitle(kind: ShareRequest['kind']): string {
  if (kind === 'note') return 'Share Note';
  if (kind === 'password') return 'Share Password';
  return 'Share in TALVO';
}

/** The "lg" thumbnail of a shared picture, so the composer's chip and the sent copy show it at once. */
async function thumbnailOf(client: QueryClient, file: VaultFile, request: ShareRequest): Promise<Blob | undefined> {
  if (!isPictureType(mediaTypeOf(file)) || !file.has_thumbnail) return undefined;
  const fileId = String(file.file_id);
  const workspaceId = request.fromWorkspaceId ?? file.workspace_id;
  const queryKey =
    request.kind === 'workspaceFiles' && workspaceId
      ? queryKeys.getWorkspaceFileThumbnail({ workspaceId: String(workspaceId), fileId, size: THUMBNAIL_SIZE })
      : queryKeys.getVaultFileThumbnail({ fileId, size: THUMBNAIL_SIZE });
  try {
    const blob = await client.fetchQuery<unknown>({ queryKey, staleTime: Infinity });
    return blob instanceof Blob ? blob : undefined;
  } catch {
    // A picture without its thumbnail still travels; its tile shows its kind until the service's comes.
    return undefined;
  }
}

/** The composer's queue items for the request: files under new client-made ids, or the one note or password. */
export async function queueItemsFor(client: QueryClient, request: ShareRequest): Promise<Record<string, unknown>[]> {
  if (request.kind === 'note' || request.kind === 'password') return request.items.slice(0, 1);
  const source = request.kind === 'workspaceFiles' ? 'workspace' : 'vault';
  return Promise.all(
    (request.items as unknown as VaultFile[]).map(async (file) => ({ ...storedFileItem(file, source, await thumbnailOf(client, file, request)) })),
  );
}

/** The usage event a share of files records. */
export function shareEvent(request: ShareRequest): { action: string; value: string } | undefined {
  if (request.kind === 'note' || request.kind === 'password') return undefined;
  const action =
    request.kind === 'workspaceFiles'
      ? USAGE_EVENTS.workspaces.WORKSPACE_FILE_VIEWER_COPIED_TO_ANOTHER_WORKSPACE
      : USAGE_EVENTS.vaultFiles.VAULT_FILE_VIEWER_COPIED_TO_WORKSPACE;
  return { action, value: `file_ids: ${request.items.map((f) => String(f.file_id)).join(', ')}` };
}

/**
 * "Share": the items become the target's queue (replacing what was queued) and the target opens on
 * the Workspaces page. Rejects when the items could not be made.
 */
export async function shareInto(client: QueryClient, request: ShareRequest, target: Workspace, wide: boolean): Promise<void> {
  const event = shareEvent(request);
  if (event) void recordUsageEvent(event.action, event.value);
  const items = await queueItemsFor(client, request);
  const store = useAppStore.getState();
  store.setWorkspaceDetailsView(false);
  store.setSelectedWorkspaceMemberId(null);
  store.setFilesToUpload(items);
  store.setWorkspaceTabIndex(target.is_direct ? DIRECT_TAB : GROUPS_TAB);
  openWorkspace(String(target.workspace_id), wide);
  store.setShareRequest(null);
}
