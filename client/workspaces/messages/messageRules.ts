// The message list rules: every edit keeps a workspace's messages newest first, one entry per id.
import { sameId } from '../../vault/vaultRecords';
import type { LastMessageSummary, Message, MessageAttachment, MessageEdit } from '../workspaceRecords';

export const NOT_DELIVERED = 'not-delivered';
export const WAITING_FOR_CONTENTS = 'Waiting for Contents';
export const AVAILABLE_STATUS = { status_id: 4, description: 'Available' } as const;

export interface AppendOptions {
  filesAreDoneUploading?: boolean;
}


function sortDate(message: Message): string {
  return message.date_sent ?? message.date_delivered ?? '';
}

/** Newest first by `date_sent`, falling back to `date_delivered`; equal dates keep their order. */
export function sortNewestFirst(messages: Message[]): Message[] {
  return [...messages].sort((a, b) => {
    const x = sortDate(a);
    const y = sortDate(b);
    return x === y ? 0 : x < y ? 1 : -1;
  });
}

/** One entry per id: the last occurrence's value at the first occurrence's position. */
export function dedupeMessages(messages: Message[]): Message[] {
  const last = new Map<string, Message>();
  for (const message of messages) last.set(String(message.message_id), message);
  const seen = new Set<string>();
  const result: Message[] = [];
  for (const message of messages) {
    const id = String(message.message_id);
    if (seen.has(id)) continue;
    seen.add(id);
    result.push(last.get(id) ?? message);
  }
  return result;
}

export function hasProcessingAttachments(message: Message): boolean {
  return (message.attachments ?? []).some((a) => a.status?.description === WAITING_FOR_CONTENTS);
}

export function lastMessageSummary(message: Message): LastMessageSummary {
  return {
    message_id: message.message_id,
    content: message.content,
    attachment_count: message.attachments?.length ?? 0,
    date_delivered: message.date_delivered,
    date_last_updated: message.date_last_updated ?? null,
  };
}

function matches(entry: Message, record: Message): boolean {
  return sameId(entry.message_id, record.message_id) || sameId(entry.message_id, record.optimistic_message_id);
}

function attachmentKey(attachment: MessageAttachment): string | undefined {
  return attachment.correlation_id ?? attachment.storage_key;
}

/** The kept attachments of a local copy take the service's ids once their contents are uploaded. */
function mergeKeptAttachments(kept: MessageAttachment[], incoming: MessageAttachment[], done: boolean): MessageAttachment[] {
  if (!done) return kept;
  const byKey = new Map<string, MessageAttachment>();
  for (const attachment of incoming) {
    const key = attachmentKey(attachment);
    if (key !== undefined) byKey.set(key, attachment);
  }
  return kept.map((attachment) => {
    const match =
      (attachment.correlation_id !== undefined ? byKey.get(attachment.correlation_id) : undefined) ??
      (attachment.storage_key !== undefined ? byKey.get(attachment.storage_key) : undefined);
    if (!match) return attachment;
    return { ...attachment, file_id: match.file_id, storage_key: match.storage_key, status: { ...AVAILABLE_STATUS } };
  });
}

/**
 * A new or confirmed message. A confirmation or echo of a local copy (matched by id or by the
 * optimistic id it carries) takes the copy's place and keeps its `date_sent` and attachments, so the
 * timeline does not jump.
 */
export function appendToList(messages: Message[], record: Message, options: AppendOptions = {}): Message[] {
  const index = messages.findIndex((entry) => matches(entry, record));
  if (index < 0) return [record, ...messages];
  const entry = messages[index];
  const merged: Message = {
    ...record,
    date_sent: entry.date_sent,
    attachments: mergeKeptAttachments(entry.attachments ?? [], record.attachments ?? [], !!options.filesAreDoneUploading),
  };
  if (entry.date_sent === undefined) delete merged.date_sent;
  if (entry.attachments === undefined && record.attachments === undefined) delete merged.attachments;
  return messages.map((m, i) => (i === index ? merged : m));
}

/** A fresh copy from the service in place of the entry; the local flag and correlation ids stay. */
export function replaceInList(messages: Message[], record: Message): Message[] {
  const index = messages.findIndex((entry) => matches(entry, record));
  if (index < 0) return messages;
  const entry = messages[index];
  const attachments = record.attachments?.map((attachment, i) => {
    const local = entry.attachments?.[i];
    const withType = { ...attachment, type: attachment.content_type };
    return local?.correlation_id !== undefined ? { ...withType, correlation_id: local.correlation_id } : withType;
  });
  const replaced: Message = { ...record, ...(attachments ? { attachments } : {}) };
  if (entry.flag !== undefined) replaced.flag = entry.flag;
  return messages.map((m, i) => (i === index ? replaced : m));
}

function attachmentIds(attachment: MessageAttachment): string[] {
  return [attachment.file_id, attachment.password_id, attachment.note_id].filter((id): id is string => id !== undefined).map(String);
}

/**
 * Applies an edit. An edit without an attachment list keeps the current attachments (less the
 * removed ones) rather than dropping them.
 */
export function updateInList(messages: Message[], edit: MessageEdit, options: AppendOptions = {}): Message[] {
  const index = messages.findIndex((entry) => sameId(entry.message_id, edit.message_id));
  if (index < 0) return messages;
  const entry = messages[index];
  const current = entry.attachments ?? [];
  const removed = new Set(
    [...(edit.removed_attachment_ids ?? []), ...(edit.removed_note_attachment_ids ?? []), ...(edit.removed_password_attachment_ids ?? [])].map(String),
  );
  const notRemoved = (a: MessageAttachment) => !attachmentIds(a).some((id) => removed.has(id));
  const attachments = (edit.attachments ?? current).filter(notRemoved).map((attachment) => {
    if (attachment.status?.status_id !== 1) return attachment;
    const match = current.find((c) => c.file_id !== undefined && (sameId(attachment.correlation_id, c.file_id) || sameId(attachment.file_id, c.file_id)));
    if (!match) return attachment;
    return {
      ...attachment,
      status: match.status,
      has_thumbnail: true,
      file_id: options.filesAreDoneUploading ? attachment.file_id : match.file_id,
    };
  });
  const currentFileIds = new Set(current.map((a) => a.file_id).filter((id) => id !== undefined).map(String));
  const changed =
    edit.content !== entry.content ||
    attachments.length !== current.length ||
    attachments.some((a) => a.file_id !== undefined && !currentFileIds.has(String(a.file_id)));
  if (!changed) return messages;
  const updated: Message = { ...entry, content: edit.content, date_last_updated: edit.date_last_updated, attachments };
  return messages.map((m, i) => (i === index ? updated : m));
}

export function removeFromList(messages: Message[], messageId: string): Message[] {
  return messages.filter((m) => !sameId(m.message_id, messageId));
}

export function flagInList(messages: Message[], messageId: string, flag: string | undefined): Message[] {
  return messages.map((m) => (sameId(m.message_id, messageId) ? { ...m, flag } : m));
}

export interface DeltaSplit {
  removed: Message[];
  fresh: Message[];
}

/** Removed = carries `date_removed`; fresh = the rest, less those whose attachments are still processing. */
export function splitDelta(delta: Message[]): DeltaSplit {
  const unique = dedupeMessages(delta);
  return {
    removed: unique.filter((m) => m.date_removed),
    fresh: unique.filter((m) => !m.date_removed && !hasProcessingAttachments(m)),
  };
}

/** A fresh message that confirms a local copy (by its optimistic id) takes that copy's place. */
export function mergeDelta(messages: Message[], { removed, fresh }: DeltaSplit): Message[] {
  const removedIds = new Set(removed.map((m) => String(m.message_id)));
  const freshById = new Map<string, Message>();
  for (const m of fresh) {
    freshById.set(String(m.message_id), m);
    if (m.optimistic_message_id) freshById.set(String(m.optimistic_message_id), m);
  }
  const placed = new Set<Message>();
  const kept = messages
    .filter((m) => !removedIds.has(String(m.message_id)))
    .map((m) => {
      const newer = freshById.get(String(m.message_id));
      if (!newer) return m;
      placed.add(newer);
      return newer;
    });
  return sortNewestFirst(dedupeMessages([...kept, ...fresh.filter((m) => !placed.has(m))]));
}

export function isLastMessage(lastMessage: LastMessageSummary | null | undefined, messageId: string): boolean {
  return sameId(lastMessage?.message_id, messageId);
}
