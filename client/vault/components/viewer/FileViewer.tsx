import { ActionIcon, Box, Button, Group, Modal, Text, UnstyledButton } from '@mantine/core';
import { useCallback, useEffect, useState } from 'react';
import { useLayoutMode } from '../../../core/ui/useLayoutMode';
import { useReturnFocus } from '../../../core/ui/useReturnFocus';
import { useAppStore } from '../../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import type { VaultFile } from '../../vaultRecords';
import { fileKindOf } from '../tiles/fileKind';
import { FilePicture } from '../tiles/FileTile';
import { PdfPreview } from './PdfPreview';
import { PicturePreview } from './PicturePreview';
import { VideoPreview } from './VideoPreview';
import { ViewerActions, type ViewerDialog } from './ViewerActions';
import classes from './viewer.module.css';
import { indexAfterDelete, stripWindow, viewerKeyAction } from './viewerRules';
import type { ViewerVariant } from './viewerVariant';

const STRIP_SLIDE = 72;

function idAt(files: VaultFile[], index: number): string | undefined {
  const file = files[index];
  return file ? String(file.file_id) : undefined;
}

function Preview({ file, narrow }: { file: VaultFile; narrow: boolean }) {
  const kind = fileKindOf(file);
  if (kind === 'picture') return <PicturePreview file={file} />;
  if (kind === 'pdf') return <PdfPreview file={file} narrow={narrow} />;
  if (kind === 'movie') return <VideoPreview file={file} narrow={narrow} />;
  return <FilePicture file={file} size={300} use="viewer" />;
}

interface FileViewerProps {
  /** The files as the calling screen shows them (sorted and filtered). */
  files: VaultFile[];
  startIndex: number;
  onClose: () => void;
  /** For a conversation's files: their events and actions (their reads come from `FileReadsContext`). */
  variant?: ViewerVariant;
}

/** The full-window viewer: one slide per file, a strip of small slides, and the actions. */
export function FileViewer({ files, startIndex, onClose, variant }: FileViewerProps) {
  const narrow = useLayoutMode() === 'narrow';
  useReturnFocus();
  const [dialog, setDialog] = useState<ViewerDialog>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const count = files.length;
  // The current file is followed by its id: hub events and refetches may reorder the list under it.
  const [currentId, setCurrentId] = useState(() => idAt(files, startIndex));
  const [lastIndex, setLastIndex] = useState(startIndex);
  const found = currentId === undefined ? -1 : files.findIndex((f) => String(f.file_id) === currentId);
  // A file that left the list (deleted, moved) gives its place to the one now there.
  const shown = found >= 0 ? found : Math.min(lastIndex, count - 1);
  const current = shown >= 0 ? files[shown] : undefined;
  const shownId = current ? String(current.file_id) : undefined;
  if (found >= 0 && found !== lastIndex) setLastIndex(found);
  const show = useCallback(
    (i: number) => {
      setCurrentId(idAt(files, i));
      setLastIndex(i);
    },
    [files],
  );

  // The list follows the cache: when its last file has gone, so has the viewer.
  useEffect(() => {
    if (count === 0) onClose();
  }, [count, onClose]);

  const viewedEvent = variant?.viewedEvent;
  useEffect(() => {
    if (shownId === undefined) return;
    void recordUsageEvent(viewedEvent ?? USAGE_EVENTS.vaultFiles.VAULT_FILE_VIEWER_VIEWED_FILE, `file_id: ${shownId}`);
    if (viewedEvent === undefined) useAppStore.getState().setLastViewedFileId(shownId);
  }, [shownId, viewedEvent]);

  // Listened to before any element sees the key, so that the state read is the one the key met: a
  // menu or dialog that closes on this very key still owns it.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = viewerKeyAction(event.key, { blocked: dialog !== null || menuOpen, narrow, count, index: shown });
      if (action === 'close') onClose();
      else if (action === 'previous') show(shown - 1);
      else if (action === 'next') show(shown + 1);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [dialog, menuOpen, narrow, count, shown, onClose, show]);

  const onDeleted = () => {
    const next = indexAfterDelete(count, shown);
    if (next === null) {
      onClose();
      return;
    }
    // The index in the list without the deleted file: the file after it, or the one before the last.
    setCurrentId(idAt(files, next === shown ? shown + 1 : next));
    setLastIndex(next);
  };

  const previous = (
    <Button variant="subtle" className={classes.step} disabled={shown <= 0} onClick={() => show(shown - 1)} style={{ flexShrink: 0 }}>
      Previous
    </Button>
  );
  const next = (
    <Button variant="subtle" className={classes.step} disabled={shown >= count - 1} onClick={() => show(shown + 1)} style={{ flexShrink: 0 }}>
      Next
    </Button>
  );

  return (
    <Modal
      opened
      onClose={onClose}
      fullScreen
      withCloseButton={false}
      closeOnEscape={false}
      transitionProps={{ duration: 0 }}
      // The title names the dialog; its header stays hidden, the viewer draws its own top row.
        title="File viewer"
      styles={{
        content: { background: '#0c0e12', color: '#fff', display: 'flex', flexDirection: 'column', height: '100dvh', maxHeight: '100dvh', overflow: 'hidden' },
        header: { display: 'none' },
        body: { flex: 1, display: 'flex', flexDirection: 'column', padding: 0, minHeight: 0 },
      }}
    >
      <Group justify="space-between" px="lg" py="sm" wrap="nowrap" style={{ flexShrink: 0 }}>
        <Text fw={600} truncate data-testid="viewer-file-name">
          {current?.name}
        </Text>
        <Group gap="sm" wrap="nowrap">
          <ViewerActions current={current} selectionMode={false} dialog={dialog} setDialog={setDialog} onDeleted={onDeleted} onMenuChange={setMenuOpen} variant={variant} />
          <ActionIcon variant="subtle" color="gray.0" size="lg" aria-label="Close" onClick={onClose}>
            ✕
          </ActionIcon>
        </Group>
      </Group>
      {/* The preview fills what the name row, the step buttons and the strip leave, and never more:
          the picture, the page controls and the strip cannot overlap at any window size. */}
      <Box style={{ flex: 1, minHeight: 0, display: 'flex', alignItems: 'center', gap: 'var(--mantine-spacing-md)', padding: '0 var(--mantine-spacing-md)' }}>
        {!narrow && previous}
        <Box style={{ flex: 1, minWidth: 0, alignSelf: 'stretch', position: 'relative' }}>
          {/* Flex, not grid: a grid row would grow to the picture's own height instead of holding it. */}
          <Box style={{ position: 'absolute', inset: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', overflow: 'hidden' }}>
            {current && <Preview key={shownId} file={current} narrow={narrow} />}
          </Box>
        </Box>
        {!narrow && next}
      </Box>
      {narrow && (
        <Group justify="space-between" px="md" pt="xs" style={{ flexShrink: 0 }}>
          {previous}
          {next}
        </Group>
      )}
      {count >= 2 && (
        <Group justify="center" gap="sm" py="md" wrap="nowrap" data-testid="viewer-strip" style={{ flexShrink: 0 }}>
          {stripWindow(count, shown).map((i, slot) =>
            i === null ? (
              <Box key={`empty-${slot}`} w={STRIP_SLIDE} h={STRIP_SLIDE} />
            ) : (
              <UnstyledButton
                key={String(files[i].file_id)}
                onClick={() => show(i)}
                aria-label={files[i].name ?? 'File'}
                aria-current={i === shown}
                w={STRIP_SLIDE}
                h={STRIP_SLIDE}
                style={{
                  display: 'grid',
                  placeItems: 'center',
                  overflow: 'hidden',
                  borderRadius: 6,
                  background: '#fff',
                  outline: i === shown ? '3px solid var(--mantine-color-blue-5)' : undefined,
                }}
              >
                <FilePicture file={files[i]} size={STRIP_SLIDE} />
              </UnstyledButton>
            ),
          )}
        </Group>
      )}
    </Modal>
  );
}
