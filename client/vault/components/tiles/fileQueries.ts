// The cached reads of a file's pictures and contents, with the freshness each use asks for.
import { useQuery, type QueryKey } from '@tanstack/react-query';
import { createContext, useContext } from 'react';
import { queryKeys } from '../../../core/state/queryKeys';
import { useOnline } from '../../../identity/hooks/useOnline';
import { isClientMadeId } from '../../fileIds';
import { THUMBNAIL_SIZE } from '../../vaultCache';
import { FILE_STATUS, type VaultFile } from '../../vaultRecords';
import { fileKindOf } from './fileKind';

const CONTENTS_KEPT_MS = 300_000;

/**
 * Where a file's pictures and contents are read from: the vault's keys, or (provided by the
 * conversations) a workspace's. Every key has a default operation registered by its owner.
 */
export interface FileReads {
  thumbnailKey(fileId: string): QueryKey;
  contentsKey(fileId: string): QueryKey;
  /** The local bytes of a file that is still being uploaded. */
  localContentsKey(fileId: string): QueryKey;
}

export const VAULT_FILE_READS: FileReads = {
  thumbnailKey: (fileId) => queryKeys.getVaultFileThumbnail({ fileId, size: THUMBNAIL_SIZE }),
  contentsKey: (fileId) => queryKeys.getVaultFileContents({ fileId }),
  localContentsKey: (fileId) => queryKeys.getVaultFileContents({ fileId, size: THUMBNAIL_SIZE }),
};

export const FileReadsContext = createContext<FileReads>(VAULT_FILE_READS);

function isBlob(value: unknown): value is Blob {
  return value instanceof Blob;
}

/**
 * The "lg" thumbnail (or, while uploading, the local picture under the same key). Tiles fetch it only
 * for available pictures that have one; the viewer for any picture with a service id.
 */
export function useThumbnail(file: VaultFile, use: 'tile' | 'viewer'): Blob | undefined {
  const reads = useContext(FileReadsContext);
  const online = useOnline();
  const serviceFile = !isClientMadeId(file.file_id);
  // Only pictures are drawn from their thumbnail; every other kind shows its icon.
  const picture = fileKindOf(file) === 'picture';
  const enabled =
    picture &&
    serviceFile &&
    (use === 'viewer' || (online && file.has_thumbnail === true && file.status?.description === FILE_STATUS.available));
  const { data } = useQuery<unknown>({
    queryKey: reads.thumbnailKey(String(file.file_id)),
    staleTime: Infinity,
    gcTime: Infinity,
    enabled,
  });
  return isBlob(data) ? data : undefined;
}

export type ContentsUse = 'videoTile' | 'pdf' | 'player';

/** A content address, cached for the tile and previews; undefined until there is one. */
export function useContentAddress(file: VaultFile, use: ContentsUse, wanted = true): string | undefined {
  const reads = useContext(FileReadsContext);
  const online = useOnline();
  const serviceFile = !isClientMadeId(file.file_id);
  const enabled =
    wanted &&
    serviceFile &&
    (use !== 'videoTile' || (online && fileKindOf(file) === 'movie' && file.status?.description === FILE_STATUS.available));
  const { data } = useQuery<unknown>({
    queryKey: reads.contentsKey(String(file.file_id)),
    gcTime: use === 'player' ? CONTENTS_KEPT_MS : 0,
    enabled,
  });
  return typeof data === 'string' && data ? data : undefined;
}

/** The local bytes of a file that is still being uploaded (kept under the "lg" contents key). */
export function useLocalContents(file: VaultFile): Blob | undefined {
  const reads = useContext(FileReadsContext);
  const { data } = useQuery<unknown>({
    queryKey: reads.localContentsKey(String(file.file_id)),
    enabled: false,
    staleTime: Infinity,
  });
  return isBlob(data) ? data : file.file instanceof Blob ? file.file : undefined;
}
