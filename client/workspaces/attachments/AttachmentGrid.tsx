// A message's attachments: an audio message alone as a player, else up to five file tiles and the
// note and password cards.
import { memo, useState } from 'react';
import { useAppStore } from '../../core/state/store/appStore';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import type { Message, MessageAttachment } from '../workspaceRecords';
import classes from './attachments.module.css';
import { AttachmentTile } from './AttachmentTile';
import { AttachmentViewer } from './AttachmentViewer';
import { AudioMessagePlayer } from './AudioMessagePlayer';
import { isAudioMessage } from './audioMessage';
import { ItemCard } from './ItemCard';
import { itemKind } from './itemCards';
import { hiddenUploadPercent, MAX_TILES, NARROW_TILE_BASE, tileLayout, WIDE_TILE_BASE } from './tileLayout';

function useHiddenPercent(hidden: readonly MessageAttachment[]): number | undefined {
  return useAppStore((s) => (hidden.length ? hiddenUploadPercent(hidden, (id) => s.uploadsProgress[id]?.percent) : undefined));
}

function FileTiles({ workspaceId, files }: { workspaceId: string; files: MessageAttachment[] }) {
  const narrow = useLayoutMode() === 'narrow';
  const [opened, setOpened] = useState<number | null>(null);
  const { sizes, hidden } = tileLayout(files.length, narrow ? NARROW_TILE_BASE : WIDE_TILE_BASE);
  const hiddenPercent = useHiddenPercent(files.slice(MAX_TILES));
  // Three files stand in a column beside the third, taller one.
  const column = files.length === 3;
  const tile = (index: number) => {
    const file = files[index];
    if (!file) return null;
    const more = index === MAX_TILES - 1 && hidden > 0 ? { count: hidden, percent: hiddenPercent } : undefined;
    return (
      <AttachmentTile
        key={file.correlation_id ?? String(file.file_id ?? index)}
        workspaceId={workspaceId}
        attachment={file}
        size={sizes[index] ?? 0}
        {...(more ? { more } : {})}
        onOpen={() => setOpened(index)}
      />
    );
  };
  return (
    <>
      {column ? (
        <div className={classes.besideTaller}>
          <div className={classes.column}>
            {tile(0)}
            {tile(1)}
          </div>
          {tile(2)}
        </div>
      ) : (
        <div className={classes.tiles} style={{ maxWidth: 2 * (narrow ? NARROW_TILE_BASE : WIDE_TILE_BASE) + 2 }}>
          {sizes.map((_, index) => tile(index))}
        </div>
      )}
      {opened !== null && <AttachmentViewer workspaceId={workspaceId} files={files} startIndex={opened} onClose={() => setOpened(null)} />}
    </>
  );
}

export interface AttachmentGridProps {
  message: Message;
  own: boolean;
  isExpired: (message: Message, attachment: MessageAttachment) => boolean;
}

export const AttachmentGrid = memo(function AttachmentGrid({ message, own, isExpired }: AttachmentGridProps) {
  const attachments = message.attachments ?? [];
  const workspaceId = String(message.workspace_id);
  const audio = attachments.find(isAudioMessage);
  if (audio) return <AudioMessagePlayer workspaceId={workspaceId} attachment={audio} />;
  const files = attachments.filter((a) => itemKind(a) === undefined);
  const items = attachments.filter((a) => itemKind(a) !== undefined);
  if (!files.length && !items.length) return null;
  return (
    <div className={classes.attachments}>
      {files.length > 0 && <FileTiles workspaceId={workspaceId} files={files} />}
      {items.map((item, index) => (
        <ItemCard key={`${itemKind(item) ?? ''}-${String(item.note_id ?? item.password_id ?? index)}`} attachment={item} own={own} expired={isExpired(message, item)} />
      ))}
    </div>
  );
});
