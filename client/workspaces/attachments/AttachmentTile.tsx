// One file attachment of a message: its picture, video frame or kind, and its upload progress; plain
// elements, as the timeline mounts many a frame.
import { Progress } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { memo, type CSSProperties } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { useOnline } from '../../identity/hooks/useOnline';
import { FileKindIcon } from '../../vault/components/tiles/FileKindIcon';
import { fileKindOf } from '../../vault/components/tiles/fileKind';
import { useBlobSource } from '../../vault/components/tiles/objectUrls';
import { isClientMadeId } from '../../vault/fileIds';
import { THUMBNAIL_SIZE } from '../../vault/vaultCache';
import { FILE_STATUS } from '../../vault/vaultRecords';
import type { MessageAttachment } from '../workspaceRecords';
import classes from './attachments.module.css';

function usePicture(workspaceId: string, attachment: MessageAttachment, online: boolean): Blob | undefined {
  const fileId = String(attachment.file_id);
  const optimistic = isClientMadeId(fileId);
  const available = attachment.status?.description === FILE_STATUS.available;
  // While the id is the client's, the cache holds the local picture under it; nothing is fetched.
  const { data } = useQuery<unknown>({
    queryKey: queryKeys.getWorkspaceFileThumbnail({ workspaceId, fileId, size: THUMBNAIL_SIZE }),
    staleTime: Infinity,
    enabled: !optimistic && online && available && attachment.has_thumbnail === true,
  });
  return data instanceof Blob ? data : undefined;
}

function useVideoAddress(workspaceId: string, attachment: MessageAttachment, wanted: boolean): string | undefined {
  const fileId = String(attachment.file_id);
  const { data } = useQuery<unknown>({
    queryKey: queryKeys.getWorkspaceFileContents({ workspaceId, fileId }),
    enabled: wanted && !isClientMadeId(fileId) && attachment.status?.description === FILE_STATUS.available,
  });
  return typeof data === 'string' && data ? data : undefined;
}

export interface AttachmentTileProps {
  workspaceId: string;
  attachment: MessageAttachment;
  size: number;
  /** "+n" on the fifth tile, with the combined progress of the files it hides. */
  more?: { count: number; percent: number | undefined };
  onOpen: () => void;
}

export const AttachmentTile = memo(function AttachmentTile({ workspaceId, attachment, size, more, onOpen }: AttachmentTileProps) {
  const online = useOnline();
  const kind = fileKindOf(attachment);
  const picture = usePicture(workspaceId, attachment, online);
  const video = useVideoAddress(workspaceId, attachment, online && kind === 'movie');
  const percent = useAppStore((s) => (attachment.correlation_id === undefined ? undefined : s.uploadsProgress[attachment.correlation_id]?.percent));
  const pictureRef = useBlobSource(kind === 'picture' || kind === 'movie' ? picture : undefined);
  const name = attachment.name ?? 'File';
  const shownPercent = online ? percent : undefined;
  return (
    <button
      type="button"
      className={classes.tile}
      style={{ '--tile-size': `${size}px` } as CSSProperties}
      onClick={onOpen}
      aria-label={more ? `${name} and ${more.count} more` : name}
      data-testid="attachment-tile"
      data-status={attachment.status?.description ?? ''}
      data-picture={picture ? 'shown' : undefined}
      data-size={size}
    >
      {picture ? (
        <img ref={pictureRef} className={classes.fill} alt={name} width={size} height={size} />
      ) : video ? (
        <video src={video} className={classes.fill} muted preload="metadata" width={size} height={size} />
      ) : (
        <div className={classes.kind}>
          <FileKindIcon kind={kind} size={Math.round(Math.min(size, 160) * 0.4)} />
          {size >= 100 && <span className={classes.name}>{name}</span>}
        </div>
      )}
      {shownPercent !== undefined && <Progress value={shownPercent} size="sm" aria-label={`Uploading ${name}`} className={classes.progress} />}
      {more && (
        <div className={classes.more}>
          <span>{`+${more.count}`}</span>
          {more.percent !== undefined && online && (
            <Progress value={more.percent} size="sm" aria-label="Uploading more files" className={classes.progress} />
          )}
        </div>
      )}
    </button>
  );
});
