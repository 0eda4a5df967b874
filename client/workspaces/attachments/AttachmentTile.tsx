// One file attachment of a message: its picture, video frame or kind, and its upload progress.
import { Box, Progress, Text, UnstyledButton } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { memo } from 'react';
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
    <UnstyledButton
      onClick={onOpen}
      aria-label={more ? `${name} and ${more.count} more` : name}
      data-testid="attachment-tile"
      data-status={attachment.status?.description ?? ''}
      data-picture={picture ? 'shown' : undefined}
      data-size={size}
      w={size}
      h={size}
      style={{ position: 'relative', overflow: 'hidden', borderRadius: 8, background: 'var(--mantine-color-gray-2)', display: 'grid', placeItems: 'center' }}
    >
      {picture ? (
        <img ref={pictureRef} alt={name} width={size} height={size} style={{ objectFit: 'cover', display: 'block' }} />
      ) : video ? (
        <video src={video} muted preload="metadata" width={size} height={size} style={{ objectFit: 'cover', display: 'block' }} />
      ) : (
        <Box ta="center" p={4}>
          <FileKindIcon kind={kind} size={Math.round(Math.min(size, 160) * 0.4)} />
          {size >= 100 && (
            <Text size="xs" lineClamp={2} style={{ wordBreak: 'break-word' }}>
              {name}
            </Text>
          )}
        </Box>
      )}
      {shownPercent !== undefined && (
        <Progress value={shownPercent} size="sm" aria-label={`Uploading ${name}`} style={{ position: 'absolute', left: 8, right: 8, bottom: 8 }} />
      )}
      {more && (
        <Box style={{ position: 'absolute', inset: 0, background: 'rgba(0,0,0,0.5)', color: '#fff', display: 'grid', placeItems: 'center' }}>
          <Text fw={700} size="lg">{`+${more.count}`}</Text>
          {more.percent !== undefined && online && (
            <Progress value={more.percent} size="sm" aria-label="Uploading more files" style={{ position: 'absolute', left: 8, right: 8, bottom: 8 }} />
          )}
        </Box>
      )}
    </UnstyledButton>
  );
});
