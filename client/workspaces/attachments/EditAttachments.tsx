// The attachments part of "Editing Message": the available attachments kept or removed, and new
// items added through the same queue and sources as the composer.
import { Button, Group, Stack, Text } from '@mantine/core';
import { useEffect, useState } from 'react';
import { settings } from '../../core/settings/settings';
import { useAppStore } from '../../core/state/store/appStore';
import { FILE_STATUS } from '../../vault/vaultRecords';
import type { MessageChanges } from '../messages/sending';
import type { Message, MessageAttachment } from '../workspaceRecords';
import { AttachmentMenu, QueueChips, useAttachmentsLocked, useComposerQueue } from './ComposerAttachments';
import { itemId, itemKind } from './itemCards';
import { queueProblems } from './queueItems';

function attachmentKey(attachment: MessageAttachment): string {
  return `${itemKind(attachment) ?? 'file'}:${itemId(attachment) ?? String(attachment.file_id)}`;
}

export interface EditAttachmentsState {
  /** The removals and additions the edit sends. */
  changes: Omit<MessageChanges, 'content'>;
  changed: boolean;
  problems: string[];
  element: React.ReactNode;
}

/**
 * While the dialog is open the queue is the dialog's: what the composer had queued waits aside and
 * comes back when the dialog closes.
 */
export function useEditAttachments(message: Message): EditAttachmentsState {
  const queue = useComposerQueue();
  const locked = useAttachmentsLocked();
  const [removed, setRemoved] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    const store = useAppStore.getState();
    const aside = store.filesToUpload;
    store.setFilesToUpload([]);
    return () => useAppStore.getState().setFilesToUpload(aside);
  }, []);

  const kept = (message.attachments ?? []).filter((a) => a.status?.description === FILE_STATUS.available);
  const toggle = (key: string) =>
    setRemoved((current) => {
      const next = new Set(current);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  const removedOf = (kind: 'file' | 'note' | 'password') =>
    kept.filter((a) => (itemKind(a) ?? 'file') === kind && removed.has(attachmentKey(a))).map((a) => (kind === 'file' ? String(a.file_id) : (itemId(a) ?? '')));
  const problems = queueProblems(queue, settings.FILE_SIZE_LIMIT);

  const element = (
    <Stack gap="xs" mt="md">
      {kept.length > 0 && (
        <>
          <Text size="sm" fw={600}>
            Keeping these attachments:
          </Text>
          {kept.map((attachment) => {
            const key = attachmentKey(attachment);
            const gone = removed.has(key);
            return (
              <Group key={key} justify="space-between" wrap="nowrap" data-testid="kept-attachment">
                <Text size="sm" td={gone ? 'line-through' : undefined} c={gone ? 'dimmed' : undefined} truncate>
                  {attachment.name ?? ''}
                </Text>
                <Button size="compact-xs" variant="subtle" onClick={() => toggle(key)} aria-label={`${gone ? 'Restore' : 'Remove'} ${attachment.name ?? ''}`}>
                  {gone ? 'Restore' : 'Remove'}
                </Button>
              </Group>
            );
          })}
        </>
      )}
      <Group gap="xs">
        <Text size="sm" fw={600}>
          Add attachments:
        </Text>
        <AttachmentMenu disabled={locked} />
      </Group>
      <QueueChips queue={queue} />
      {problems.map((problem) => (
        <Text key={problem} size="sm" c="red" role="alert">
          {problem}
        </Text>
      ))}
    </Stack>
  );

  return {
    changes: { removedFileIds: removedOf('file'), removedNoteIds: removedOf('note'), removedPasswordIds: removedOf('password'), newItems: queue },
    changed: removed.size > 0 || queue.length > 0,
    problems,
    element,
  };
}
