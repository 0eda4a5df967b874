import { isClientMadeId } from '../../fileIds';
import type { VaultFile } from '../../vaultRecords';
import { FileKindIcon } from '../tiles/FileKindIcon';
import { useContentAddress, useLocalContents } from '../tiles/fileQueries';
import { useBlobSource } from '../tiles/objectUrls';

// Starting a little after the beginning shows a first picture before it plays.
const START_AT = '#t=0.1';

/** A player on the content address, starting at 0.1 s so that its first picture shows. */
export function VideoPreview({ file, narrow }: { file: VaultFile; narrow: boolean }) {
  const local = useLocalContents(file);
  const localSource = useBlobSource(local, START_AT);
  const address = useContentAddress(file, 'player');
  const uploading = isClientMadeId(file.file_id);
  if (uploading ? !local : !address) return <FileKindIcon kind="movie" size={160} />;
  return (
    <video
      key={uploading ? 'local' : address}
      ref={uploading ? localSource : undefined}
      src={uploading ? undefined : `${address}${START_AT}`}
      controls
      preload="metadata"
      aria-label={file.name ?? 'Video'}
      style={{ width: narrow ? '100%' : 1344, height: narrow ? 360 : 720, maxWidth: '100%', maxHeight: '100%', background: '#000' }}
    />
  );
}
