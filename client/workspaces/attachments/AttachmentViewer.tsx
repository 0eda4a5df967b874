// The file viewer over a message's file attachments, opened at one of them.
import type { VaultFile } from '../../vault/vaultRecords';
import { WorkspaceFileViewer } from '../files/WorkspaceFileViewer';
import type { MessageAttachment } from '../workspaceRecords';

export interface AttachmentViewerProps {
  workspaceId: string;
  files: readonly MessageAttachment[];
  startIndex: number;
  onClose: () => void;
}

export function AttachmentViewer({ workspaceId, files, startIndex, onClose }: AttachmentViewerProps) {
  const records = files.map((file): VaultFile => ({ ...file, file_id: String(file.file_id), workspace_id: workspaceId }));
  return <WorkspaceFileViewer workspaceId={workspaceId} files={records} startIndex={startIndex} onClose={onClose} />;
}
