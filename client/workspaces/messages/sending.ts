// Sending with an optimistic copy, resending a failed one, editing, deleting and copying own messages.
import { onlineManager, useQueryClient, type QueryClient } from '@tanstack/react-query';
import dayjs from 'dayjs';
import { useMemo } from 'react';
import { writeClipboardText } from '../../core/host/host';
import { outbox } from '../../core/state/outbox/appOutbox';
import type { Outbox } from '../../core/state/outbox/outbox';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { withoutKey } from '../../core/state/store/fields';
import { useAppStore } from '../../core/state/store/appStore';
import { cachedMyUserProfile } from '../../identity/api/myUserProfileQuery';
import { USAGE_EVENTS, uploadEventName, type UploadSource } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isClientMadeId, newClientId } from '../../vault/fileIds';
import { showVaultToast } from '../../vault/vaultToasts';
import type { EditMessageRequest, SendMessageRequest } from '../api/workspaceService';
import {
  cacheLocalPictures,
  keepFilesForUpload,
  optimisticAttachments,
  outgoingItems,
  presentLists,
} from '../attachments/attachmentUploads';
import { isComputerFile, isFileItem, itemSort, type QueueItem } from '../attachments/queueItems';
import { edgeDebounce } from '../edgeDebounce';
import type { Message, MessageAttachment, WorkspaceUser } from '../workspaceRecords';
import { appendMessage, deleteMessage, flagMessage, updateMessage } from './messageCache';
import { MESSAGE_KIND, messageLabel, type EditFields, type SendFields } from './messageOutbox';
import { AVAILABLE_STATUS, NOT_DELIVERED } from './messageRules';

export const SEND_DEBOUNCE_MS = 1000;
const OPTIMISTIC_DELETE_DELAY_MS = 200;
const EVENTS = USAGE_EVENTS.workspaces;

export function sendIsRunning(client: QueryClient): boolean {
  return client.isMutating({ mutationKey: mutationKeys.sendWorkspaceMessage }) > 0;
}

function ownSender(client: QueryClient): WorkspaceUser | undefined {
  const profile = cachedMyUserProfile(client);
  return profile ? { ...profile, user_id: String(profile.user_id) } : undefined;
}

/** `date_sent` is UTC with milliseconds; an optimistic `date_delivered` UTC to the second. */
function utcNow(withMilliseconds: boolean): string {
  const iso = new Date().toISOString();
  return withMilliseconds ? iso : iso.replace(/\.\d{3}Z$/, 'Z');
}

interface References {
  attachments?: SendMessageRequest['attachments'];
  vault_attachment_ids?: string[];
  workspace_attachment_ids?: string[];
  note_attachment_ids?: string[];
  password_attachment_ids?: string[];
}

interface Outgoing {
  workspaceId: string;
  content: string;
  dateSent: string;
  optimisticId: string;
  /** Attachments of the optimistic copy that travel by id. */
  attachments: MessageAttachment[];
  references: References;
  /** A failed copy with a service id that the answer takes the place of. */
  replaces?: string;
  /** Kept in the outbox now, sent once released. */
  held?: boolean;
}

/** Shows the copy at once and hands the send to the outbox; offline, the copy is flagged at once. */
function post(client: QueryClient, outgoing: Outgoing, box: Outbox): void {
  const { workspaceId, content, dateSent, optimisticId, attachments, references, replaces, held } = outgoing;
  const copy: Message = {
    message_id: optimisticId,
    workspace_id: workspaceId,
    content,
    date_sent: dateSent,
    date_delivered: utcNow(false),
    date_last_updated: null,
    my_reaction: null,
    reaction_totals: {},
    sent_by: ownSender(client),
    system_generated: false,
    attachments,
  };
  appendMessage(client, copy);
  const request: SendMessageRequest = { content, date_sent: dateSent, optimistic_message_id: optimisticId, ...references };
  const fields: SendFields = { request, copy, ...(replaces === undefined ? {} : { replaces }) };
  box.enqueue({
    kind: MESSAGE_KIND,
    recordId: optimisticId,
    scope: workspaceId,
    action: 'create',
    fields: fields as unknown as Record<string, unknown>,
    label: messageLabel(content),
    ...(held ? { held } : {}),
  });
  if (!onlineManager.isOnline()) flagMessage(client, { message_id: optimisticId, workspace_id: workspaceId, flag: NOT_DELIVERED });
}

/** The usage events of a send: one for the message, one per item by where it came from. */
function recordSendEvents(workspaceId: string, text: string, items: readonly QueueItem[]): void {
  void recordUsageEvent(EVENTS.WORKSPACE_MESSAGE_SENT, `workspace_id: ${workspaceId}, message_length: ${text.length}, attachments: ${items.length}`);
  recordItemEvents(workspaceId, items);
}

/** One usage event per item sent or added by an edit, by where it came from. */
function recordItemEvents(workspaceId: string, items: readonly QueueItem[]): void {
  for (const item of items) {
    const sort = itemSort(item);
    if (sort === 'note' && 'note_id' in item) {
      void recordUsageEvent(EVENTS.SHARED_NOTE_INTO_WORKSPACE, `workspace_id: ${workspaceId}, note_id: ${String(item.note_id)}`);
    } else if (sort === 'password' && 'password_id' in item) {
      void recordUsageEvent(EVENTS.SHARED_PASSWORD_INTO_WORKSPACE, `workspace_id: ${workspaceId}, password_id: ${String(item.password_id)}`);
    } else if (isComputerFile(item)) {
      const name = uploadEventName(EVENTS.WORKSPACE_FILE_UPLOADED, item.upload_source as UploadSource | undefined);
      void recordUsageEvent(name, `workspace_id: ${workspaceId}, file_size: ${item.size}, file_type: ${item.type}`);
    } else if (isFileItem(item)) {
      const name = sort === 'vault' ? EVENTS.WORKSPACE_FILE_UPLOADED_FROM_VAULT : EVENTS.WORKSPACE_FILE_UPLOADED_FROM_WORKSPACE;
      void recordUsageEvent(name, `workspace_id: ${workspaceId}, file_id: ${String(item.file_id)}, file_size: ${item.size ?? 0}, file_type: ${item.type}`);
    }
  }
}

/**
 * Shows the message before the service has it, then posts it (a `held` one once the outbox releases
 * it); picked files are uploaded once the service answered. The composer was cleared by the press.
 * Answers the copy's client-made id.
 */
export function sendMessage(
  client: QueryClient,
  workspaceId: string,
  { text, items = [], held = false }: { text: string; items?: readonly QueueItem[]; held?: boolean },
  box: Outbox = outbox,
): string | undefined {
  if (text === '' && items.length === 0) return undefined;
  useAppStore.getState().setForceMessageScroll(true);
  const optimisticId = newClientId();
  recordSendEvents(workspaceId, text, items);
  keepFilesForUpload(items.filter(isComputerFile));
  cacheLocalPictures(client, workspaceId, items);
  post(
    client,
    {
      workspaceId,
      content: text,
      dateSent: utcNow(true),
      optimisticId,
      attachments: optimisticAttachments(items),
      references: presentLists(outgoingItems(items)),
      held,
    },
    box,
  );
  return optimisticId;
}

/** The press clears the text, the queue and a pending audio message; picked files show 0 % at once. */
function clearComposer(workspaceId: string, items: readonly QueueItem[]): void {
  const store = useAppStore.getState();
  for (const item of items) if (isComputerFile(item)) store.setUploadProgress(item.correlation_id, { percent: 0, uploadFile: item });
  store.setWorkspaceMessages(withoutKey(store.workspaceMessages, workspaceId));
  store.removeWorkspaceDraft(workspaceId);
  store.setFilesToUpload([]);
  store.setWorkspaceAudioMessage('');
}

export interface MessageSender {
  send(input: { text: string; items?: readonly QueueItem[] }): void;
}

/**
 * The composer's send. The first press sends at once; a press within 1000 ms of the previous one
 * sends 1000 ms after the last. Every press clears the composer and puts its text in the outbox at
 * once, held there until the wait ends: what is typed meanwhile stays in the composer, and a press
 * survives the app closing within the wait.
 */
export function createMessageSender(client: QueryClient, workspaceId: string, box: Outbox = outbox): MessageSender {
  const held: string[] = [];
  const releaseHeld = edgeDebounce(() => {
    for (const id of held.splice(0)) box.release(MESSAGE_KIND, id);
  }, SEND_DEBOUNCE_MS);
  return {
    send({ text, items = [] }) {
      if (text === '' && items.length === 0) return;
      clearComposer(workspaceId, items);
      const id = sendMessage(client, workspaceId, { text, items, held: true }, box);
      if (id !== undefined) held.push(id);
      releaseHeld();
    },
  };
}

export function useMessageSender(workspaceId: string): MessageSender {
  const client = useQueryClient();
  return useMemo(() => createMessageSender(client, workspaceId), [client, workspaceId]);
}

/** What a resend can carry again: items that travel by id. Files picked from the computer are not kept on the desktop. */
export function resendReferences(message: Message): { attachments: MessageAttachment[]; references: References } {
  const attachments: MessageAttachment[] = [];
  const references: Required<Pick<References, 'workspace_attachment_ids' | 'note_attachment_ids' | 'password_attachment_ids'>> = {
    workspace_attachment_ids: [],
    note_attachment_ids: [],
    password_attachment_ids: [],
  };
  for (const attachment of message.attachments ?? []) {
    if (attachment.note_id !== undefined) references.note_attachment_ids.push(String(attachment.note_id));
    else if (attachment.password_id !== undefined) references.password_attachment_ids.push(String(attachment.password_id));
    else if (attachment.file_id !== undefined && attachment.status?.description === AVAILABLE_STATUS.description && !isClientMadeId(attachment.file_id)) {
      references.workspace_attachment_ids.push(String(attachment.file_id));
    } else continue;
    attachments.push(attachment);
  }
  const present = Object.fromEntries(Object.entries(references).filter(([, ids]) => ids.length)) as References;
  return { attachments, references: present };
}

/**
 * A flagged message sent again with its own `date_sent`. A copy still waiting in the outbox goes now,
 * under the same optimistic id (the service stores it once); a copy the service accepted without its
 * files is replaced by a new send.
 */
export function resendMessage(client: QueryClient, message: Message, box: Outbox = outbox): void {
  const workspaceId = String(message.workspace_id);
  const failedId = String(message.message_id);
  const optimistic = isClientMadeId(failedId);
  flagMessage(client, { message_id: failedId, workspace_id: workspaceId, flag: undefined });
  if (optimistic && box.hasUnsent(MESSAGE_KIND, failedId)) {
    box.kick();
    return;
  }
  const { attachments, references } = resendReferences(message);
  post(
    client,
    {
      workspaceId,
      content: message.content ?? '',
      dateSent: message.date_sent ?? utcNow(true),
      optimisticId: optimistic ? failedId : newClientId(),
      attachments,
      references,
      ...(optimistic ? {} : { replaces: failedId }),
    },
    box,
  );
}

export interface MessageChanges {
  content: string;
  removedFileIds?: string[];
  removedNoteIds?: string[];
  removedPasswordIds?: string[];
  /** Items added by the edit (the queue); picked files are uploaded once the service answered. */
  newItems?: readonly QueueItem[];
}

/** Applied at once and handed to the outbox; an edit of a message not yet sent changes that send. */
export function editMessage(client: QueryClient, message: Message, changes: MessageChanges, box: Outbox = outbox): void {
  const workspaceId = String(message.workspace_id);
  const messageId = box.idOf(MESSAGE_KIND, String(message.message_id));
  const { content, removedFileIds = [], removedNoteIds = [], removedPasswordIds = [], newItems = [] } = changes;
  void recordUsageEvent(EVENTS.EDITED_WORKSPACE_MESSAGE, `message_id: ${messageId}`);
  recordItemEvents(workspaceId, newItems);
  keepFilesForUpload(newItems.filter(isComputerFile));
  cacheLocalPictures(client, workspaceId, newItems);
  const added = optimisticAttachments(newItems, { status: { status_id: 4, description: AVAILABLE_STATUS.description } });
  const edit = {
    workspace_id: workspaceId,
    message_id: messageId,
    content,
    date_last_updated: dayjs().format(),
    ...(added.length ? { attachments: [...(message.attachments ?? []), ...added] } : {}),
    removed_attachment_ids: removedFileIds,
    removed_note_attachment_ids: removedNoteIds,
    removed_password_attachment_ids: removedPasswordIds,
  };
  updateMessage(client, { ...edit, message_id: String(message.message_id) });
  // A copy the outbox no longer holds (refused, or lost with the storage) changes only here.
  if (isClientMadeId(messageId) && !box.hasUnsent(MESSAGE_KIND, messageId)) return;
  const outgoing = outgoingItems(newItems);
  const request: EditMessageRequest = {
    content,
    new_attachments: outgoing.attachments,
    attachment_ids_to_remove: removedFileIds,
    note_ids_to_remove: removedNoteIds,
    password_ids_to_remove: removedPasswordIds,
    vault_attachment_ids: outgoing.vault_attachment_ids,
    note_attachment_ids: outgoing.note_attachment_ids,
    password_attachment_ids: outgoing.password_attachment_ids,
  };
  const fields: EditFields = { request, edit };
  box.enqueue({
    kind: MESSAGE_KIND,
    recordId: messageId,
    scope: workspaceId,
    action: 'update',
    fields: fields as unknown as Record<string, unknown>,
    base: message.date_last_updated ?? null,
    label: messageLabel(content),
  });
}

/** After the user confirmed. No rollback; the outbox sends the delete, and a send still waiting is simply not made. */
export async function deleteOwnMessage(client: QueryClient, message: Message, box: Outbox = outbox): Promise<void> {
  const workspaceId = String(message.workspace_id);
  const shownId = String(message.message_id);
  const messageId = box.idOf(MESSAGE_KIND, shownId);
  void recordUsageEvent(EVENTS.DELETED_WORKSPACE_MESSAGE, `message_id: ${messageId}`);
  const fileIds = new Set((message.attachments ?? []).flatMap((a) => (a.file_id === undefined ? [] : [String(a.file_id)])));
  if (fileIds.size) {
    client.setQueryData<MessageAttachment[]>(queryKeys.getWorkspaceFiles({ workspaceId }), (files) =>
      files?.filter((f) => !fileIds.has(String(f.file_id))),
    );
  }
  const neverSent = isClientMadeId(messageId) && !box.hasUnsent(MESSAGE_KIND, messageId);
  if (!neverSent) box.enqueue({ kind: MESSAGE_KIND, recordId: messageId, scope: workspaceId, action: 'delete', fields: {}, label: messageLabel(message.content) });
  if (isClientMadeId(shownId)) await new Promise((resolve) => setTimeout(resolve, OPTIMISTIC_DELETE_DELAY_MS));
  deleteMessage(client, { message_id: shownId, workspace_id: workspaceId });
}

export async function copyMessage(message: Message): Promise<void> {
  await writeClipboardText(message.content ?? '');
  showVaultToast({ message: 'Copied to clipboard!', status: 'success', duration: 6000 });
  void recordUsageEvent(EVENTS.WORKSPACE_MESSAGE_COPIED, `message_id: ${String(message.message_id)}`);
}
