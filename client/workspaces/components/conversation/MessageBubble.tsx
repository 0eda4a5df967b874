// One message of the timeline: sender, body (a link card, or attachments and text), time and
// marks, reactions, and the ways to act on it, from the pointer, a long press or the keyboard.
//
// The timeline mounts rows as they scroll into view, many a frame: a row is plain elements styled by
// the theme's variables, and what only some messages need (the delivery watch, the upload state,
// the actions, the dialogs) is mounted only for those.
import { memo, useEffect, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { UserAvatar } from '../../../identity/components/UserAvatar';
import { isClientMadeId } from '../../../vault/fileIds';
import { AttachmentGrid } from '../../attachments/AttachmentGrid';
import { useDeliveryWatch, useUploading } from '../../messages/deliveryWatch';
import { hasProcessingAttachments } from '../../messages/messageRules';
import { linkCardFor, singleLink } from '../../messageLinks';
import type { Message, MessageAttachment } from '../../workspaceRecords';
import { emptyBodyText, isFlagged, messageMenu, messageTimeText, offersReactions, showsSentMark, type MessageMenu } from './conversationRules';
import { LinkCardView } from './LinkCards';
import { actionHandlers, MessageActionsMenu, MessageDialogs, type DialogOutcome, type MessageDialog } from './MessageActions';
import { MessageText } from './MessageText';
import { ReactionChips, ReactionPickerButton } from './Reactions';
import { LINK_SETTINGS } from './linkSettings';
import classes from './timeline.module.css';

const LONG_PRESS_MS = 600;

/** A one-line message of either side is exactly this high (timeline.module.css), so most rows measure as the list guessed. */
export const MESSAGE_ROW_PX = 62;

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
  return <div className={classes.system}>{message.content ?? ''}</div>;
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
    <span className={classes.sentMark} role="img" aria-label="Sent">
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
  if (text === '' && attachments.length === 0) return <div className={classes.emptyBody}>{emptyBodyText(message, own)}</div>;
  return (
    <>
      {attachments.length > 0 && <AttachmentGrid message={message} own={own} isExpired={isExpired} />}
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
    <div className={classes.tools}>
      {reactions && <ReactionPickerButton message={message} opened={pickerOpen} onChange={setPickerOpen} />}
      {menu.offered && <MessageActionsMenu menu={menu} handlers={handlers} opened={menuOpen} onChange={setMenuOpen} />}
    </div>
  );

  return (
    <div
      ref={row}
      className={`${classes.row} ${own ? classes.own : classes.other}${highlighted ? ` ${classes.highlighted}` : ''}`}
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
        <button type="button" className={classes.avatarButton} aria-label={`${sender.first_name ?? ''} profile`} onClick={() => openMemberProfile(String(sender.user_id))}>
          <UserAvatar person={sender} size={32} />
        </button>
      )}
      {own && tools}
      <div className={classes.column}>
        <div className={flagged ? `${classes.bubble} ${classes.flagged}` : classes.bubble} onClick={flagged ? () => setDialog('flagged') : undefined}>
          <MessageBody message={message} own={own} isExpired={isExpired} wide={wide} />
        </div>
        <div className={classes.meta}>
          {!own && <span className={classes.sender}>{sender?.first_name ?? ''}</span>}
          {flagged && (
            <button type="button" className={classes.notDelivered} aria-label="Message not delivered" onClick={() => setDialog('flagged')}>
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
