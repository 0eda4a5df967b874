// The composer of the open workspace: its text is the workspace's draft, kept across switches and restarts.
import { ActionIcon, Group, Stack, Text, Textarea } from '@mantine/core';
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { settings } from '../../../core/settings/settings';
import { withoutKey } from '../../../core/state/store/fields';
import { useAppStore } from '../../../core/state/store/appStore';
import { useLayoutMode } from '../../../core/ui/useLayoutMode';
import { AttachmentMenu, pasteFiles, QueueChips, useAttachmentsLocked, useComposerFileDrop, useComposerQueue } from '../../attachments/ComposerAttachments';
import { queueProblems } from '../../attachments/queueItems';
import { useMessageSender } from '../../messages/sending';
import { useTypingNotifier } from '../../typing/typing';
import { composerKeyAction, insertAtSelection, messageLengthError } from './conversationRules';
import { CollapseIcon, ExpandIcon } from '../../../core/ui/icons';

export const COMPOSER_PLACEHOLDER = 'Type message here...';

function storeDraft(workspaceId: string, text: string): void {
  const store = useAppStore.getState();
  if (text === '') {
    store.setWorkspaceMessages(withoutKey(store.workspaceMessages, workspaceId));
    store.removeWorkspaceDraft(workspaceId);
  } else {
    store.setWorkspaceMessages({ ...store.workspaceMessages, [workspaceId]: text });
    store.setWorkspaceDraft(workspaceId);
  }
}

export function Composer({ workspaceId }: { workspaceId: string }) {
  const wide = useLayoutMode() === 'wide';
  const text = useAppStore((s) => s.workspaceMessages[workspaceId] ?? '');
  const [expanded, setExpanded] = useState(false);
  const sender = useMessageSender(workspaceId);
  const typing = useTypingNotifier(workspaceId);
  const input = useRef<HTMLTextAreaElement>(null);
  const pendingCaret = useRef<number | null>(null);
  // Tab types a tab here; after Escape the next Tab leaves the field, so the keyboard is never trapped.
  const tabLeaves = useRef(false);

  useLayoutEffect(() => {
    if (pendingCaret.current === null || !input.current) return;
    input.current.setSelectionRange(pendingCaret.current, pendingCaret.current);
    pendingCaret.current = null;
  });

  const change = (value: string) => {
    storeDraft(workspaceId, value);
    typing.notify();
  };
  const queue = useComposerQueue();
  const locked = useAttachmentsLocked();
  useComposerFileDrop(!locked);
  const problems = queueProblems(queue, settings.FILE_SIZE_LIMIT);
  const tooLong = messageLengthError(text);
  const blocked = (text === '' && queue.length === 0) || tooLong !== undefined || problems.length > 0;
  const submit = () => {
    if (blocked) return;
    typing.cancel();
    sender.send({ text, items: queue });
    setExpanded(false);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'Escape') {
      tabLeaves.current = true;
      return;
    }
    if (event.key === 'Tab' && tabLeaves.current) return;
    if (event.key !== 'Shift') tabLeaves.current = false;
    const action = composerKeyAction(event.key, event.shiftKey, { wide, expanded });
    if (action === 'send') {
      event.preventDefault();
      submit();
    } else if (action === 'tab') {
      event.preventDefault();
      const field = event.currentTarget;
      const next = insertAtSelection(text, field.selectionStart, field.selectionEnd, '\t');
      pendingCaret.current = next.caret;
      change(next.text);
    }
  };

  return (
    <Stack gap={4} p="sm" style={{ borderTop: '1px solid var(--mantine-color-gray-3)' }}>
      <QueueChips queue={queue} />
      {[...(tooLong ? [tooLong] : []), ...problems].map((problem) => (
        <Text key={problem} size="sm" c="red" role="alert">
          {problem}
        </Text>
      ))}
      <Group gap="xs" align="flex-end" wrap="nowrap">
        <AttachmentMenu disabled={locked} />
        <ActionIcon
          variant="subtle"
          color="gray"
          aria-label={expanded ? 'Collapse input' : 'Expand input'}
          aria-pressed={expanded}
          onClick={() => setExpanded((e) => !e)}
        >
          {expanded ? <CollapseIcon /> : <ExpandIcon />}
        </ActionIcon>
        <Textarea
          ref={input}
          style={{ flex: 1 }}
          value={text}
          onChange={(event) => change(event.currentTarget.value)}
          onKeyDown={onKeyDown}
          onPaste={(event) => pasteFiles(event, locked)}
          onBlur={() => (tabLeaves.current = false)}
          placeholder={COMPOSER_PLACEHOLDER}
          aria-label="Message"
          autosize
          minRows={expanded ? 8 : 1}
          maxRows={expanded ? 16 : 6}
        />
        <ActionIcon size="lg" radius="xl" aria-label="Send" disabled={blocked} onClick={submit}>
          <span aria-hidden="true">{'\u27A4'}</span>
        </ActionIcon>
      </Group>
    </Stack>
  );
}
