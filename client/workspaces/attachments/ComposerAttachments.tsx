// The composer's attachment controls: the menu ("Browse Files", "Add from Vault"), the queue as
// removable chips above the input, and files dropped on the window or pasted into the text box.
import { ActionIcon, CloseButton, Group, Menu, Paper, Text } from '@mantine/core';
import { useEffect, useState, type ClipboardEvent } from 'react';
import { inDesktopShell, listenToHost } from '../../core/host/host';
import { useAppStore } from '../../core/state/store/appStore';
import { AddFromVaultDialog } from './AddFromVaultDialog';
import { addFilesToComposerQueue, addPathsToComposerQueue, browseComposerFiles, removeFromComposerQueue } from './composerQueue';
import { attachmentsLocked, chipSize, itemSort, type QueueItem } from './queueItems';

export function useComposerQueue(): QueueItem[] {
  return useAppStore((s) => s.filesToUpload) as QueueItem[];
}

export function useAttachmentsLocked(): boolean {
  const queue = useComposerQueue();
  const audio = useAppStore((s) => s.workspaceAudioMessage);
  return attachmentsLocked(queue, audio);
}

export function AttachmentMenu({ disabled }: { disabled: boolean }) {
  const [vaultOpen, setVaultOpen] = useState(false);
  return (
    <>
      <Menu position="top-start" withinPortal>
        <Menu.Target>
          <ActionIcon variant="subtle" color="gray" size="lg" aria-label="Attach" disabled={disabled}>
            <span aria-hidden="true">{'\u{1F4CE}'}</span>
          </ActionIcon>
        </Menu.Target>
        <Menu.Dropdown>
          <Menu.Item onClick={() => void browseComposerFiles()}>Browse Files</Menu.Item>
          <Menu.Item onClick={() => setVaultOpen(true)}>Add from Vault</Menu.Item>
        </Menu.Dropdown>
      </Menu>
      {vaultOpen && <AddFromVaultDialog onClose={() => setVaultOpen(false)} />}
    </>
  );
}

function chipLabel(item: QueueItem): string {
  const sort = itemSort(item);
  const name = item.name ?? '';
  if (sort === 'note') return `Note: ${name}`;
  if (sort === 'password') return `Password: ${name}`;
  return name;
}

export function QueueChips({ queue }: { queue: readonly QueueItem[] }) {
  if (!queue.length) return null;
  return (
    <Group gap={6} data-testid="composer-queue">
      {queue.map((item, index) => {
        const label = chipLabel(item);
        const size = chipSize(item);
        return (
          <Paper key={`${'id' in item ? String(item.id) : ''}-${index}`} withBorder radius="xl" px="sm" py={2} data-testid="queue-chip">
            <Group gap={4} wrap="nowrap">
              <Text size="xs" truncate maw={180}>
                {label}
              </Text>
              {size && (
                <Text size="xs" c="dimmed">
                  {size}
                </Text>
              )}
              <CloseButton size="xs" aria-label={`Remove ${label}`} onClick={() => removeFromComposerQueue(item)} />
            </Group>
          </Paper>
        );
      })}
    </Group>
  );
}

/**
 * While the composer is shown and attachments are allowed, files dropped on the window join its
 * queue: the host's drop event in the desktop shell, the browser's drop elsewhere.
 */
export function useComposerFileDrop(enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return;
    if (inDesktopShell()) {
      return listenToHost('window://file-drop', (paths) => {
        if (Array.isArray(paths) && paths.length) void addPathsToComposerQueue(paths.filter((p) => typeof p === 'string'));
      });
    }
    const over = (event: DragEvent) => {
      if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
    };
    const drop = (event: DragEvent) => {
      const files = event.dataTransfer?.files;
      if (!files?.length) return;
      event.preventDefault();
      void addFilesToComposerQueue(Array.from(files));
    };
    window.addEventListener('dragover', over);
    window.addEventListener('drop', drop);
    return () => {
      window.removeEventListener('dragover', over);
      window.removeEventListener('drop', drop);
    };
  }, [enabled]);
}

/** Files pasted into the text box join the queue (text pastes as usual). */
export function pasteFiles(event: ClipboardEvent<HTMLElement>, locked: boolean): void {
  const files = Array.from(event.clipboardData.files);
  if (!files.length) return;
  event.preventDefault();
  if (!locked) void addFilesToComposerQueue(files);
}
