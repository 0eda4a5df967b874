// The file viewer over a conversation's files: the vault's viewer with the conversation's reads,
// events and actions.
import { useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { failureText } from '../../core/http/httpClient';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { FileReadsContext, type FileReads } from '../../vault/components/tiles/fileQueries';
import { FileViewer } from '../../vault/components/viewer/FileViewer';
import type { ViewerVariant } from '../../vault/components/viewer/viewerVariant';
import { THUMBNAIL_SIZE } from '../../vault/vaultCache';
import { showVaultToast } from '../../vault/vaultToasts';
import { workspaceService } from '../api/workspaceService';
import { useSignedInUser, useWorkspaceList } from '../hooks/useWorkspaceData';
import type { WorkspaceFile } from './filesView';
import { SAVE_IN_VAULT, SaveInVaultDialog } from './SaveInVaultDialog';
import { offersWorkspaceShare } from './shareTargets';
import { cachedWorkspaceMessages, deleteWorkspaceFile, ownsWorkspaceFile, saveWorkspaceFileDetails } from './workspaceFileActions';

export function workspaceFileReads(workspaceId: string): FileReads {
  return {
    thumbnailKey: (fileId) => queryKeys.getWorkspaceFileThumbnail({ workspaceId, fileId, size: THUMBNAIL_SIZE }),
    contentsKey: (fileId) => queryKeys.getWorkspaceFileContents({ workspaceId, fileId }),
    localContentsKey: (fileId) => queryKeys.getWorkspaceFileContents({ workspaceId, fileId, size: THUMBNAIL_SIZE }),
  };
}

function failed(error: unknown): void {
  showVaultToast({ message: failureText(error), status: 'error', duration: 6000, closable: true });
}

interface WorkspaceFileViewerProps {
  workspaceId: string;
  /** The files as the calling screen shows them. */
  files: WorkspaceFile[];
  startIndex: number;
  onClose: () => void;
}

export function WorkspaceFileViewer({ workspaceId, files, startIndex, onClose }: WorkspaceFileViewerProps) {
  const client = useQueryClient();
  const list = useWorkspaceList();
  const profile = useSignedInUser();
  const ownUserId = profile?.user_id === undefined ? undefined : String(profile.user_id);
  const offersShare = offersWorkspaceShare(list);
  const [reads] = useState(() => workspaceFileReads(workspaceId));

  const variant = useMemo<ViewerVariant>(
    () => ({
      freshAddress: (file) => workspaceService.getWorkspaceFileContents(workspaceId, String(file.file_id)),
      viewedEvent: USAGE_EVENTS.workspaces.WORKSPACE_FILE_VIEWER_VIEWED_FILE,
      ownsFile: (file) => ownsWorkspaceFile(file, cachedWorkspaceMessages(client, workspaceId), ownUserId),
      saveDetails: (file, change) => void saveWorkspaceFileDetails(client, workspaceId, file, change).catch(failed),
      deleteFile: (file) => void deleteWorkspaceFile(client, workspaceId, String(file.file_id)).catch(failed),
      folderAction: {
        label: SAVE_IN_VAULT,
        dialog: (targets, close) => <SaveInVaultDialog workspaceId={workspaceId} files={targets} onClose={close} />,
      },
      offersShare,
      share: (targets) =>
        useAppStore.getState().setShareRequest({ kind: 'workspaceFiles', items: targets.map((f) => ({ ...f })), fromWorkspaceId: workspaceId }),
    }),
    [client, workspaceId, ownUserId, offersShare],
  );
  // A secure link names the conversation of each file.
  const shown = useMemo(() => files.map((f) => (f.workspace_id ? f : { ...f, workspace_id: workspaceId })), [files, workspaceId]);
  // Context passes through the viewer's portal: its previews and strip read the conversation's keys.
  return (
    <FileReadsContext.Provider value={reads}>
      <FileViewer files={shown} startIndex={startIndex} onClose={onClose} variant={variant} />
    </FileReadsContext.Provider>
  );
}
