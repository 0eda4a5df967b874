import { Box, Group, Progress, Stack, Text, UnstyledButton } from '@mantine/core';
import { memo } from 'react';
import { useOnline } from '../../../identity/hooks/useOnline';
import { useUploadPercent } from '../../hooks/useVaultUploads';
import { formatSize } from '../../sizeFormat';
import type { VaultFile } from '../../vaultRecords';
import { listRowSecondLine } from '../folders/listRow';
import { fileKindOf, tileCaption } from './fileKind';
import { FileKindIcon } from './FileKindIcon';
import { useContentAddress, useThumbnail } from './fileQueries';
import { useBlobSource } from './objectUrls';

export const TILE_SIZE = 147;

/** The tile's picture: the thumbnail of a picture when there is one, else the kind's icon. */
export function FilePicture({ file, size, use = 'tile' }: { file: VaultFile; size: number; use?: 'tile' | 'viewer' }) {
  const kind = fileKindOf(file);
  const thumbnail = useThumbnail(file, use);
  const picture = kind === 'picture' ? thumbnail : undefined;
  const source = useBlobSource(picture);
  if (picture) return <img ref={source} alt={file.name ?? ''} width={size} height={size} style={{ objectFit: 'cover', display: 'block' }} />;
  return <FileKindIcon kind={kind} size={Math.round(size * 0.45)} />;
}

// A video's tile loads its address so that the viewer can play it at once.
function VideoAddress({ file }: { file: VaultFile }) {
  useContentAddress(file, 'videoTile');
  return null;
}

function useUploading(file: VaultFile): number | undefined {
  const online = useOnline();
  const percent = useUploadPercent(file.correlation_id);
  return online ? percent : undefined;
}

interface FileItemProps {
  file: VaultFile;
  /** The last viewed file, or a picked one in selection mode. */
  highlighted: boolean;
  onOpen: (file: VaultFile) => void;
}

export const FileTile = memo(function FileTile({ file, highlighted, onOpen }: FileItemProps) {
  const percent = useUploading(file);
  const caption = tileCaption(file);
  const kind = fileKindOf(file);
  return (
    <UnstyledButton
      onClick={() => onOpen(file)}
      aria-label={file.name ?? 'File'}
      aria-pressed={highlighted}
      data-testid="vault-file-tile"
      w={TILE_SIZE}
      h={TILE_SIZE}
      style={{
        position: 'relative',
        overflow: 'hidden',
        borderRadius: 8,
        border: `2px solid ${highlighted ? 'var(--mantine-color-blue-6)' : 'var(--mantine-color-gray-3)'}`,
        background: 'var(--mantine-color-gray-0)',
        opacity: percent === undefined ? 1 : 0.6,
      }}
    >
      {kind === 'movie' && <VideoAddress file={file} />}
      <Stack h="100%" gap={4} align="center" justify="center" p={caption === null ? 0 : 'xs'}>
        <FilePicture file={file} size={caption === null ? TILE_SIZE - 4 : TILE_SIZE - 24} />
        {caption !== null && (
          <Text size="xs" ta="center" lineClamp={2} style={{ wordBreak: 'break-word' }}>
            {caption}
          </Text>
        )}
      </Stack>
      {percent !== undefined && (
        <Progress value={percent} size="sm" aria-label={`Uploading ${file.name ?? ''}`} style={{ position: 'absolute', left: 8, right: 8, bottom: 8 }} />
      )}
    </UnstyledButton>
  );
});

export const FileRow = memo(function FileRow({ file, highlighted, onOpen }: FileItemProps) {
  const percent = useUploading(file);
  return (
    <UnstyledButton
      onClick={() => onOpen(file)}
      aria-label={file.name ?? 'File'}
      aria-pressed={highlighted}
      data-testid="vault-file-row"
      w="100%"
      px="md"
      py={6}
      style={{
        display: 'block',
        background: highlighted ? 'var(--mantine-color-blue-0)' : undefined,
        opacity: percent === undefined ? 1 : 0.6,
      }}
    >
      <Group wrap="nowrap" gap="md">
        <Box w={44} h={44} style={{ display: 'grid', placeItems: 'center', overflow: 'hidden', borderRadius: 6, flexShrink: 0 }}>
          <FilePicture file={file} size={44} />
        </Box>
        <Stack gap={0} style={{ flex: 1, minWidth: 0 }}>
          <Text size="sm" fw={500} truncate>
            {file.name}
          </Text>
          <Text size="xs" c="dimmed">
            {listRowSecondLine(file, { uploading: percent !== undefined })}
          </Text>
          {percent !== undefined && <Progress value={percent} size="xs" mt={4} aria-label={`Uploading ${file.name ?? ''}`} />}
        </Stack>
        <Text size="xs" c="dimmed" style={{ flexShrink: 0 }}>
          {formatSize(file.size ?? 0)}
        </Text>
      </Group>
    </UnstyledButton>
  );
});
