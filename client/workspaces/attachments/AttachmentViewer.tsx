// The file viewer over a message's file attachments, opened at one of them.
import { FileViewer } from '../../vault/components/viewer/FileViewer';
import type { VaultFile } from '../../vault/vaultRecords';
import type { MessageAttachment } from '../workspaceRecords';

export interface AttachmentViewerProps {
  workspaceId: string;
  files: readonly MessageAttachment[];
  startIndex: number;
  onClose: () => void;
}

export function AttachmentViewer({ workspaceId, files, startIndex, onClose }: AttachmentViewerProps) {
  const records = files.map((file): VaultFile => ({ ...file, file_id: String(file.file_id), workspace_id: workspaceId }));
  return <FileViewer files={records} startIndex={startIndex} onClose={onClose} />;
}
