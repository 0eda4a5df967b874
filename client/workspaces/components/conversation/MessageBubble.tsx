// One message of the timeline: sender, body (a link card, or attachments and text), time and
// marks, reactions, and the ways to act on it.
import { Box, Group, Paper, Stack, Text, UnstyledButton } from '@mantine/core';
import { useEffect, useRef, useState } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { useLayoutMode } from '../../../core/ui/useLayoutMode';
import { UserAvatar } from '../../../identity/components/UserAvatar';
import { useDeliveryWatch, useUploading } from '../../messages/deliveryWatch';
import { linkCardFor, singleLink } from '../../messageLinks';
import type { Message, MessageAttachment } from '../../workspaceRecords';
import { AttachmentList } from './Attachments';
import { emptyBodyText, isFlagged, messageMenu, messageTimeText, offersReactions, showsSentMark, type MessageMenu } from './conversationRules';
import { LinkCardView } from './LinkCards';
import { actionHandlers, MessageActionsMenu, MessageDialogs, type ActionHandlers, type MessageDialog } from './MessageActions';
import { MessageText } from './MessageText';
import { ReactionChips, ReactionPickerButton } from './Reactions';
import { LINK_SETTINGS } from './linkSettings';

const LONG_PRESS_MS = 600;

export interface MessageBubbleProps {
  message: Message;
  own: boolean;
  acceptsPosts: boolean;
  highlighted: boolean;
  isExpired: (message: Message, attachment: MessageAttachment) => boolean;
}

/** A centred notice written by the service. */
export function SystemMessage({ message }: { message: Message }) {
  return (
    <Text size="xs" c="dimmed" ta="center" py={6} px="md">
      {message.content ?? ''}
    </Text>
  );
}

/** Mounted for own messages only: flags a failed delivery, polls processing attachments. */
function DeliveryWatch({ message }: { message: Message }) {
  useDeliveryWatch(message);
  return null;
}

function useLongPress(onPress: () => void) {
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const cancel = () => clearTimeout(timer.current);
  useEffect(() => cancel, []);
  return {
    onTouchStart: () => {
      cancel();
      timer.current = setTimeout(onPress, LONG_PRESS_MS);
    },
    onTouchEnd: cancel,
    onTouchMove: cancel,
    onTouchCancel: cancel,
  };
}

function openMemberProfile(userId: string): void {
  const store = useAppStore.getState();
  store.setSelectedWorkspaceMemberId(userId);
  store.setWorkspaceDetailsView(true);
}

function MessageBody({ message, own, isExpired }: Pick<MessageBubbleProps, 'message' | 'own' | 'isExpired'>) {
  const card = linkCardFor(message.content, LINK_SETTINGS);
  if (card) return <LinkCardView card={card} />;
  const text = message.content ?? '';
  const attachments = message.attachments ?? [];
  if (text === '' && attachments.length === 0) {
    return (
      <Text size="sm" fs="italic" c="dimmed">
        {emptyBodyText(message, own)}
      </Text>
    );
  }
  return (
    <>
      <AttachmentList message={message} isExpired={isExpired} />
      {text !== '' && <MessageText text={text} />}
    </>
  );
}

export function MessageBubble({ message, own, acceptsPosts, highlighted, isExpired }: MessageBubbleProps) {
  const wide = useLayoutMode() === 'wide';
  const uploading = useUploading(message);
  const [hovered, setHovered] = useState(false);
  const [dialog, setDialog] = useState<MessageDialog>(null);
  const flagged = own && isFlagged(message);
  const hasText = (message.content ?? '') !== '';
  const menu = messageMenu({ own, hasText, singleLink: singleLink(message.content) !== undefined, acceptsPosts, systemGenerated: Boolean(message.system_generated) });
  const handlers = actionHandlers(message, setDialog);
  const longPress = useLongPress(() => setDialog(flagged ? 'flagged' : 'sheet'));
  const sender = message.sent_by;

  return (
    <Group
      justify={own ? 'flex-end' : 'flex-start'}
      align="flex-start"
      wrap="nowrap"
      gap="xs"
      px="md"
      py={6}
      data-message-id={String(message.message_id)}
      bg={highlighted ? 'yellow.1' : undefined}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      {...(wide ? {} : longPress)}
    >
      {own && <DeliveryWatch message={message} />}
      {!own && sender && (
        <UnstyledButton aria-label={`${sender.first_name ?? ''} profile`} onClick={() => openMemberProfile(String(sender.user_id))}>
          <UserAvatar person={sender} size={32} />
        </UnstyledButton>
      )}
      {wide && hovered && own && <MessageTools message={message} menu={menu} handlers={handlers} />}
      <Stack gap={2} maw="70%" align={own ? 'flex-end' : 'flex-start'}>
        {!own && (
          <Text size="xs" fw={600}>
            {sender?.first_name ?? ''}
          </Text>
        )}
        <Paper
          onClick={flagged ? () => setDialog('flagged') : undefined}
          role={flagged ? 'button' : undefined}
          style={flagged ? { cursor: 'pointer' } : undefined}
          radius="lg"
          px="sm"
          py={6}
          bg={own ? 'blue.0' : 'gray.1'}
          aria-label={flagged ? 'Message not delivered' : undefined}
        >
          <MessageBody message={message} own={own} isExpired={isExpired} />
        </Paper>
        <Group gap={4}>
          {flagged && (
            <Text size="xs" c="red" aria-label="Not delivered">
              {'\u26A0'}
              {!wide && ' Not Delivered'}
            </Text>
          )}
          <Text size="xs" c="dimmed">
            {messageTimeText(message)}
          </Text>
          {own && !flagged && showsSentMark(message, uploading) && (
            <Text size="xs" c="blue" aria-label="Sent">
              {'\u2713'}
            </Text>
          )}
        </Group>
        <ReactionChips message={message} />
      </Stack>
      {wide && hovered && !own && <MessageTools message={message} menu={menu} handlers={handlers} />}
      <MessageDialogs message={message} dialog={dialog} menu={menu} handlers={handlers} onClose={() => setDialog(null)} />
    </Group>
  );
}

function MessageTools({ message, menu, handlers }: { message: Message; menu: MessageMenu; handlers: ActionHandlers }) {
  return (
    <Box style={{ alignSelf: 'center' }}>
      <Group gap={2} wrap="nowrap">
        {offersReactions(message) && <ReactionPickerButton message={message} />}
        {menu.offered && <MessageActionsMenu menu={menu} handlers={handlers} />}
      </Group>
    </Box>
  );
}
