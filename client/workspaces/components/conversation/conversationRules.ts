// What the timeline shows of a workspace's messages and what each message offers.
import { shortTimeLabel } from '../../../core/ui/timeLabel';
import { sameId } from '../../../vault/vaultRecords';
import { isClientMadeId } from '../../../vault/fileIds';
import { hasProcessingAttachments, NOT_DELIVERED } from '../../messages/messageRules';
import { isPendingConnection } from '../../workspaceList';
import { REACTION_EMOJI, REACTION_TYPES, type Message, type ReactionListEntry, type ReactionType, type Workspace } from '../../workspaceRecords';

export const NO_OLDER_MESSAGES = 'There are no older messages.';
export const NO_MESSAGES_YET = 'Messages will appear here as they are sent.';
export const PENDING_APPROVAL = 'Connection request is pending approval.';
export const WAITING_ON_ATTACHMENTS = 'Waiting on attachment(s).';
export const CONTENTS_REMOVED = 'Message contents removed.';

export function isOwnMessage(message: Message, ownUserId: string | undefined): boolean {
  return sameId(message.sent_by?.user_id, ownUserId);
}

/**
 * Oldest first, as the timeline runs. Others' messages wait until their attachments are in; notices
 * of the service are left out of pending-connection conversations and read-only workspaces.
 */
export function timelineMessages(newestFirst: readonly Message[], workspace: Workspace, ownUserId: string | undefined): Message[] {
  const hideNotices = isPendingConnection(workspace) || Boolean(workspace.read_only);
  const shown = newestFirst.filter((message) => {
    if (message.system_generated && hideNotices) return false;
    return isOwnMessage(message, ownUserId) || !hasProcessingAttachments(message);
  });
  return shown.reverse();
}

export function topRowText(workspace: Workspace, hasMessages: boolean): string {
  if (isPendingConnection(workspace)) return `Connection Invite Sent to ${workspace.avatar_info?.first_name ?? ''}`.trimEnd();
  return hasMessages ? NO_OLDER_MESSAGES : NO_MESSAGES_YET;
}

/** "Edited {time}" once edited after delivery, else the delivery time. */
export function messageTimeText(message: Message, now: Date = new Date()): string {
  const edited = message.date_last_updated;
  if (edited && edited !== message.date_delivered) return `Edited ${shortTimeLabel(edited, now)}`;
  return shortTimeLabel(message.date_delivered, now);
}

/** An own message counts as sent once the service has it and nothing of it is still on its way. */
export function showsSentMark(message: Message, uploading: boolean): boolean {
  return !uploading && !hasProcessingAttachments(message) && !isClientMadeId(message.message_id);
}

/** The italic line of a message with neither text nor attachments to show. */
export function emptyBodyText(message: Message, own: boolean): string {
  return !own && hasProcessingAttachments(message) ? WAITING_ON_ATTACHMENTS : CONTENTS_REMOVED;
}

export function isFlagged(message: Message): boolean {
  return message.flag === NOT_DELIVERED;
}

/** Only a message the service holds takes reactions: not a local copy still on its way, nor a failed one. */
export function offersReactions(message: Message): boolean {
  return !isClientMadeId(message.message_id) && !isFlagged(message);
}

export interface MessageMenu {
  /** "Message Actions" is offered at all. */
  offered: boolean;
  edit: boolean;
  copy: 'Copy Message' | 'Copy Link' | undefined;
  delete: boolean;
}

export function messageMenu(input: { own: boolean; hasText: boolean; singleLink: boolean; acceptsPosts: boolean; systemGenerated: boolean }): MessageMenu {
  const own = input.own && !input.systemGenerated;
  const copy = input.hasText ? (input.singleLink ? 'Copy Link' : 'Copy Message') : undefined;
  return { offered: input.acceptsPosts && (own || input.hasText), edit: own, copy, delete: own };
}

/** The workspace service refuses a message whose text is longer than this, counted in bytes of UTF-8. */
export const MAX_MESSAGE_BYTES = 64 * 1024;
const utf8 = new TextEncoder();

/** Why a text cannot be sent as a message, or undefined when it can. */
export function messageLengthError(text: string): string | undefined {
  // No code unit takes more than 3 bytes of UTF-8, so most texts need no encoding to tell.
  if (text.length * 3 <= MAX_MESSAGE_BYTES) return undefined;
  const bytes = utf8.encode(text).length;
  if (bytes <= MAX_MESSAGE_BYTES) return undefined;
  return `This message is too long to send (${Math.ceil(bytes / 1024)} KiB). A message can hold up to 64 KiB of text.`;
}

export type ComposerKeyAction = 'send' | 'tab' | 'newline' | 'none';

/** Enter sends in the single-line input of the wide layout; Shift+Enter and an expanded input break the line. */
export function composerKeyAction(key: string, shift: boolean, layout: { wide: boolean; expanded: boolean }): ComposerKeyAction {
  if (key === 'Tab') return shift ? 'none' : 'tab';
  if (key !== 'Enter') return 'none';
  return !shift && layout.wide && !layout.expanded ? 'send' : 'newline';
}

/** The text with `insert` in place of the selection, and where the caret goes. */
export function insertAtSelection(text: string, start: number, end: number, insert: string): { text: string; caret: number } {
  return { text: text.slice(0, start) + insert + text.slice(end), caret: start + insert.length };
}

export interface ReactionChip {
  type: ReactionType;
  emoji: string;
  /** Shown above 1 only. */
  count: number;
  mine: boolean;
}

/** One chip per type with a count above 0, in picker order. */
export function reactionChips(message: Message): ReactionChip[] {
  const totals = message.reaction_totals ?? {};
  return REACTION_TYPES.flatMap((type) => {
    const count = Number(totals[type] ?? 0);
    return count > 0 ? [{ type, emoji: REACTION_EMOJI[type], count, mine: message.my_reaction?.type === type }] : [];
  });
}

/** The reaction list's tabs after "All": the types present, in picker order. */
export function reactionListTabs(entries: readonly ReactionListEntry[]): ReactionType[] {
  const present = new Set(entries.map((entry) => entry.type));
  return REACTION_TYPES.filter((type) => present.has(type));
}

export function reactionEmoji(type: string | undefined): string {
  return (REACTION_TYPES as readonly string[]).includes(type ?? '') ? REACTION_EMOJI[type as ReactionType] : '';
}
