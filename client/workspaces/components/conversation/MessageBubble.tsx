// One message of the timeline: sender, body (a link card, or attachments and text), time and
// marks, reactions, and the ways to act on it, from the pointer, a long press or the keyboard.
//
// The timeline mounts rows as they scroll into view, many a frame: a row is plain elements styled by
// the theme's variables, and what only some messages need (the delivery watch, the upload state,
// the actions, the dialogs) is mounted only for those.
import { memo, useEffect, useRef, useState, type CSSProperties, type FocusEvent, type KeyboardEvent } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { UserAvatar } from '../../../identity/components/UserAvatar';
import { isClientMadeId } from '../../../vault/fileIds';
import { useDeliveryWatch, useUploading } from '../../messages/deliveryWatch';
import { hasProcessingAttachments } from '../../messages/messageRules';
import { linkCardFor, singleLink } from '../../messageLinks';
import type { Message, MessageAttachment } from '../../workspaceRecords';
import { AttachmentList } from './Attachments';
import { emptyBodyText, isFlagged, messageMenu, messageTimeText, offersReactions, showsSentMark, type MessageMenu } from './conversationRules';
import { LinkCardView } from './LinkCards';
import { actionHandlers, MessageActionsMenu, MessageDialogs, type DialogOutcome, type MessageDialog } from './MessageActions';
import { MessageText } from './MessageText';
import { ReactionChips, ReactionPickerButton } from './Reactions';
import { LINK_SETTINGS } from './linkSettings';

const LONG_PRESS_MS = 600;

/** A one-line message of either side is exactly this high, so most rows measure as the list guessed. */
export const MESSAGE_ROW_PX = 62;

const TEXT_XS: CSSProperties = { fontSize: 'var(--mantine-font-size-xs)', lineHeight: '16px' };
const ROW: CSSProperties = {
  display: 'flex',
  alignItems: 'flex-start',
  gap: 'var(--mantine-spacing-xs)',
  padding: '6px var(--mantine-spacing-md)',
  boxSizing: 'border-box',
  minHeight: MESSAGE_ROW_PX,
};
const ROW_OWN: CSSProperties = { ...ROW, justifyContent: 'flex-end' };
const ROW_OTHER: CSSProperties = { ...ROW, justifyContent: 'flex-start' };
const HIGHLIGHT = 'var(--mantine-color-yellow-1)';
const COLUMN: CSSProperties = { display: 'flex', flexDirection: 'column', gap: 2, maxWidth: '70%', minWidth: 0 };
const COLUMN_OWN: CSSProperties = { ...COLUMN, alignItems: 'flex-end' };
const COLUMN_OTHER: CSSProperties = { ...COLUMN, alignItems: 'flex-start' };
const BUBBLE: CSSProperties = { borderRadius: 'var(--mantine-radius-lg)', padding: '6px var(--mantine-spacing-sm)', maxWidth: '100%', boxSizing: 'border-box' };
const BUBBLE_OWN: CSSProperties = { ...BUBBLE, background: 'var(--mantine-color-blue-0)' };
const BUBBLE_OTHER: CSSProperties = { ...BUBBLE, background: 'var(--mantine-color-gray-1)' };
const BUBBLE_FLAGGED: CSSProperties = { ...BUBBLE_OWN, cursor: 'pointer' };
const META: CSSProperties = { ...TEXT_XS, display: 'flex', gap: 4, alignItems: 'center', color: 'var(--mantine-color-dimmed)' };
const SENDER: CSSProperties = { fontWeight: 600, color: 'var(--mantine-color-text)' };
const EMPTY_BODY: CSSProperties = { fontSize: 'var(--mantine-font-size-sm)', lineHeight: '20px', fontStyle: 'italic', color: 'var(--mantine-color-dimmed)' };
const AVATAR_BUTTON: CSSProperties = { padding: 0, border: 0, background: 'none', borderRadius: '50%', cursor: 'pointer', flex: 'none' };
const NOT_DELIVERED_BUTTON: CSSProperties = { ...TEXT_XS, padding: 0, border: 0, background: 'none', color: 'var(--mantine-color-red-text)', cursor: 'pointer' };
const SENT_MARK: CSSProperties = { color: 'var(--mantine-color-blue-text)' };
const TOOLS: CSSProperties = { display: 'flex', gap: 2, alignSelf: 'center', flex: 'none' };
const SYSTEM: CSSProperties = { ...TEXT_XS, color: 'var(--mantine-color-dimmed)', textAlign: 'center', padding: '6px var(--mantine-spacing-md)' };

export interface MessageBubbleProps {
  message: Message;
  own: boolean;
  acceptsPosts: boolean;
  highlighted: boolean;
  isExpired: (message: Message, attachment: MessageAttachment) => boolean;
  /** The wide layout: actions on hover and focus; the narrow one opens them with a long press. */
  wide: boolean;
}

/** A centred notice written by the service. */
export const SystemMessage = memo(function SystemMessage({ message }: { message: Message }) {
  return <div style={SYSTEM}>{message.content ?? ''}</div>;
});

/** Mounted for own messages that can still fail: flags a failed delivery, polls processing attachments. */
function DeliveryWatch({ message }: { message: Message }) {
  useDeliveryWatch(message);
  return null;
}

/** Whether anything about the message's delivery can still change: it is local, or its attachments are not all in. */
function deliveryUnsettled(message: Message): boolean {
  return isClientMadeId(message.message_id) || hasProcessingAttachments(message);
}

function SentMark() {
  return (
    <span style={SENT_MARK} aria-label="Sent">
      {'\u2713'}
    </span>
  );
}

/** The sent mark of a message with uploads of its own, shown once none is running. */
function SentMarkAfterUploads({ message }: { message: Message }) {
  const uploading = useUploading(message);
  return showsSentMark(message, uploading) ? <SentMark /> : null;
}

function OwnMark({ message }: { message: Message }) {
  if ((message.attachments ?? []).some((attachment) => attachment.correlation_id !== undefined)) return <SentMarkAfterUploads message={message} />;
  return showsSentMark(message, false) ? <SentMark /> : null;
}

function useLongPress(onPress: () => void) {
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const cancel = () => clearTimeout(timer.current);
  useEffect(() => cancel, []);
  return {
    onTouchStart: (event: { target: EventTarget; currentTarget: HTMLElement }) => {
      cancel();
      // Touches inside the row's own dialogs (portals) reach it too.
      if (event.currentTarget.contains(event.target as Node)) timer.current = setTimeout(onPress, LONG_PRESS_MS);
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

function MessageBody({ message, own, isExpired, wide }: Pick<MessageBubbleProps, 'message' | 'own' | 'isExpired' | 'wide'>) {
  const card = linkCardFor(message.content, LINK_SETTINGS);
  if (card) return <LinkCardView card={card} wide={wide} />;
  const text = message.content ?? '';
  const attachments = message.attachments ?? [];
  if (text === '' && attachments.length === 0) return <div style={EMPTY_BODY}>{emptyBodyText(message, own)}</div>;
  return (
    <>
      {attachments.length > 0 && <AttachmentList message={message} isExpired={isExpired} />}
      {text !== '' && <MessageText text={text} />}
    </>
  );
}

/** The context-menu key, or Shift+F10: the keyboard's way to a message's actions. */
export function opensActions(event: { key: string; shiftKey: boolean }): boolean {
  return event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10');
}

/** The message row before this one, else the one after it: where focus goes when this one is deleted. */
function neighbourRow(row: HTMLElement | null): HTMLElement | null {
  const item = row?.closest('[data-index]');
  const sibling = item?.previousElementSibling ?? item?.nextElementSibling;
  return sibling?.querySelector<HTMLElement>('[data-message-row]') ?? null;
}

export const MessageBubble = memo(function MessageBubble({ message, own, acceptsPosts, highlighted, isExpired, wide }: MessageBubbleProps) {
  const row = useRef<HTMLDivElement>(null);
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [dialog, setDialog] = useState<MessageDialog>(null);
  const restoreFocus = useRef(false);
  const flagged = own && isFlagged(message);
  const hasText = (message.content ?? '') !== '';
  const listed: MessageMenu = messageMenu({ own, hasText, singleLink: singleLink(message.content) !== undefined, acceptsPosts, systemGenerated: Boolean(message.system_generated) });
  const handlers = actionHandlers(message, setDialog);
  // Others' files can be saved to the vault in any conversation, one that takes no posts included.
  const menu: MessageMenu = !own && handlers.onSaveToVault && !listed.offered ? { ...listed, offered: true, copy: undefined } : listed;
  const reactions = offersReactions(message);
  const sender = message.sent_by;

  const closeDialog = (outcome?: DialogOutcome) => {
    // A deleted message's row goes: the one before it takes focus instead.
    if (outcome === 'deleted') neighbourRow(row.current)?.focus({ preventScroll: true });
    restoreFocus.current = outcome !== 'deleted';
    setDialog(null);
  };
  // A closed dialog hands focus back to the message's actions (or the message), where it was opened.
  useEffect(() => {
    if (dialog !== null || !restoreFocus.current) return;
    restoreFocus.current = false;
    const target = row.current?.querySelector<HTMLElement>('[aria-label="Message Actions"]') ?? row.current;
    target?.focus({ preventScroll: true });
  }, [dialog]);

  const longPress = useLongPress(() => setDialog(flagged ? 'flagged' : 'sheet'));

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    // Keys pressed in the row's dialogs and menus (portals) arrive here too.
    if (!opensActions(event) || !event.currentTarget.contains(event.target as Node)) return;
    event.preventDefault();
    if (flagged) setDialog('flagged');
    else if (!wide) setDialog('sheet');
    else if (menu.offered) setMenuOpen(true);
    else if (reactions) setPickerOpen(true);
  };
  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget)) setFocused(false);
  };

  const toolsShown = (wide && hovered) || focused || menuOpen || pickerOpen || dialog !== null;
  const tools = toolsShown && (reactions || menu.offered) && (
    <div style={TOOLS}>
      {reactions && <ReactionPickerButton message={message} opened={pickerOpen} onChange={setPickerOpen} />}
      {menu.offered && <MessageActionsMenu menu={menu} handlers={handlers} opened={menuOpen} onChange={setMenuOpen} />}
    </div>
  );

  return (
    <div
      ref={row}
      style={highlighted ? { ...(own ? ROW_OWN : ROW_OTHER), background: HIGHLIGHT } : own ? ROW_OWN : ROW_OTHER}
      data-message-id={String(message.message_id)}
      data-message-row=""
      role="article"
      tabIndex={0}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onFocus={() => setFocused(true)}
      onBlur={onBlur}
      onKeyDown={onKeyDown}
      {...(wide ? {} : longPress)}
    >
      {own && deliveryUnsettled(message) && <DeliveryWatch message={message} />}
      {!own && sender && (
        <button type="button" style={AVATAR_BUTTON} aria-label={`${sender.first_name ?? ''} profile`} onClick={() => openMemberProfile(String(sender.user_id))}>
          <UserAvatar person={sender} size={32} />
        </button>
      )}
      {own && tools}
      <div style={own ? COLUMN_OWN : COLUMN_OTHER}>
        <div style={flagged ? BUBBLE_FLAGGED : own ? BUBBLE_OWN : BUBBLE_OTHER} onClick={flagged ? () => setDialog('flagged') : undefined}>
          <MessageBody message={message} own={own} isExpired={isExpired} wide={wide} />
        </div>
        <div style={META}>
          {!own && <span style={SENDER}>{sender?.first_name ?? ''}</span>}
          {flagged && (
            <button type="button" style={NOT_DELIVERED_BUTTON} aria-label="Message not delivered" onClick={() => setDialog('flagged')}>
              {'\u26A0'}
              {!wide && ' Not Delivered'}
            </button>
          )}
          <span>{messageTimeText(message)}</span>
          {own && !flagged && <OwnMark message={message} />}
        </div>
        <ReactionChips message={message} />
      </div>
      {!own && tools}
      {dialog !== null && <MessageDialogs message={message} dialog={dialog} menu={menu} handlers={handlers} onClose={closeDialog} />}
    </div>
  );
});
