// Sending with an optimistic copy, resending a failed one, editing, deleting and copying own messages.
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import dayjs from 'dayjs';
import { useMemo } from 'react';
import { writeClipboardText } from '../../core/host/host';
import { mutationKeys, queryKeys, type MutationKeyName } from '../../core/state/queryKeys';
import { withoutKey } from '../../core/state/store/fields';
import { useAppStore } from '../../core/state/store/appStore';
import { cachedMyUserProfile } from '../../identity/api/myUserProfileQuery';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isClientMadeId, newClientId } from '../../vault/fileIds';
import { showVaultToast } from '../../vault/vaultToasts';
import type { SendMessageVariables, UpdateMessageVariables } from '../api/registerWorkspaceOperations';
import { workspaceService, type SendMessageRequest } from '../api/workspaceService';
import { edgeDebounce } from '../edgeDebounce';
import type { Message, MessageAttachment, WorkspaceUser } from '../workspaceRecords';
import { appendMessage, deleteMessage, flagMessage, updateMessage } from './messageCache';
import { AVAILABLE_STATUS, NOT_DELIVERED } from './messageRules';
import { forgetUnsent, keepUnsent } from './unsentMessages';

export const SEND_DEBOUNCE_MS = 1000;
const OPTIMISTIC_DELETE_DELAY_MS = 200;
const EVENTS = USAGE_EVENTS.workspaces;

/** Runs a mutation through its registered default, so that the cache knows a send is running. */
function runMutation<TData, TVariables>(client: QueryClient, key: MutationKeyName, variables: TVariables): Promise<TData> {
  return client.getMutationCache().build<TData, Error, TVariables, unknown>(client, { mutationKey: [key] }).execute(variables);
}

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
  onSent?: () => void;
}

async function post(client: QueryClient, outgoing: Outgoing): Promise<void> {
  const { workspaceId, content, dateSent, optimisticId, attachments, references, onSent } = outgoing;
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
  keepUnsent(client, copy);
  const request: SendMessageRequest = { content, date_sent: dateSent, optimistic_message_id: optimisticId, ...references };
  let confirmed: Message;
  try {
    confirmed = await runMutation<Message, SendMessageVariables>(client, 'sendWorkspaceMessage', { workspaceId, request });
  } catch {
    flagMessage(client, { message_id: optimisticId, workspace_id: workspaceId, flag: NOT_DELIVERED });
    return;
  }
  onSent?.();
  // The confirmation is matched back to its copy by the optimistic id, never by position.
  appendMessage(
    client,
    { ...confirmed, workspace_id: confirmed.workspace_id ?? workspaceId, optimistic_message_id: confirmed.optimistic_message_id ?? optimisticId },
    { filesAreDoneUploading: true },
  );
  forgetUnsent(client, [optimisticId]);
}

/** Shows the message before the service has it, then posts it. The composer was cleared by the press. */
export async function sendMessage(client: QueryClient, workspaceId: string, { text }: { text: string }): Promise<void> {
  if (text === '') return;
  useAppStore.getState().setForceMessageScroll(true);
  const optimisticId = newClientId();
  void recordUsageEvent(EVENTS.WORKSPACE_MESSAGE_SENT, `workspace_id: ${workspaceId}, message_length: ${text.length}, attachments: 0`);
  await post(client, { workspaceId, content: text, dateSent: utcNow(true), optimisticId, attachments: [], references: {} });
}

function clearComposer(workspaceId: string): void {
  const store = useAppStore.getState();
  store.setWorkspaceMessages(withoutKey(store.workspaceMessages, workspaceId));
  store.removeWorkspaceDraft(workspaceId);
  store.setWorkspaceAudioMessage('');
}

export interface MessageSender {
  send(input: { text: string }): void;
}

/**
 * The composer's send. The first press sends at once; a press within 1000 ms of the previous one
 * sends 1000 ms after the last. Every press clears the composer at once and keeps its own text for
 * the send, so what is typed while a send waits stays in the composer and nothing pressed is lost.
 */
export function createMessageSender(client: QueryClient, workspaceId: string): MessageSender {
  const waiting: string[] = [];
  const sendWaiting = edgeDebounce(() => {
    for (const text of waiting.splice(0)) void sendMessage(client, workspaceId, { text });
  }, SEND_DEBOUNCE_MS);
  return {
    send({ text }) {
      if (text === '') return;
      clearComposer(workspaceId);
      waiting.push(text);
      sendWaiting();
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
  const references: Required<References> = { workspace_attachment_ids: [], note_attachment_ids: [], password_attachment_ids: [] };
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

/** Sends a flagged message again with its own `date_sent`; the failed copy goes once the service has the new one. */
export async function resendMessage(client: QueryClient, message: Message): Promise<void> {
  const workspaceId = String(message.workspace_id);
  const failedId = String(message.message_id);
  const optimistic = isClientMadeId(failedId);
  const { attachments, references } = resendReferences(message);
  await post(client, {
    workspaceId,
    content: message.content ?? '',
    dateSent: message.date_sent ?? utcNow(true),
    optimisticId: optimistic ? failedId : newClientId(),
    attachments,
    references,
    onSent: () => {
      deleteMessage(client, { message_id: failedId, workspace_id: workspaceId });
      if (!optimistic) workspaceService.deleteWorkspaceMessage(workspaceId, failedId).catch(() => undefined);
    },
  });
}

export interface MessageChanges {
  content: string;
  removedFileIds?: string[];
  removedNoteIds?: string[];
  removedPasswordIds?: string[];
}

/** Applied at once and kept when the service refuses it. A message not yet accepted changes only locally. */
export async function editMessage(client: QueryClient, message: Message, changes: MessageChanges): Promise<void> {
  const workspaceId = String(message.workspace_id);
  const messageId = String(message.message_id);
  const { content, removedFileIds = [], removedNoteIds = [], removedPasswordIds = [] } = changes;
  void recordUsageEvent(EVENTS.EDITED_WORKSPACE_MESSAGE, `message_id: ${messageId}`);
  const local = {
    workspace_id: workspaceId,
    message_id: messageId,
    content,
    date_last_updated: dayjs().format(),
    removed_attachment_ids: removedFileIds,
    removed_note_attachment_ids: removedNoteIds,
    removed_password_attachment_ids: removedPasswordIds,
  };
  updateMessage(client, local);
  if (isClientMadeId(messageId)) {
    const edited = client
      .getQueryData<{ messages: Message[] }>(queryKeys.getWorkspaceMessages({ workspaceId }))
      ?.messages.find((m) => String(m.message_id) === messageId);
    if (edited) keepUnsent(client, edited);
    return;
  }
  const request = {
    content,
    attachment_ids_to_remove: removedFileIds,
    note_ids_to_remove: removedNoteIds,
    password_ids_to_remove: removedPasswordIds,
  };
  try {
    const updated = await runMutation<Message, UpdateMessageVariables>(client, 'updateWorkspaceMessage', { workspaceId, messageId, request });
    updateMessage(client, { ...updated, workspace_id: workspaceId, message_id: messageId }, { filesAreDoneUploading: true });
  } catch {
    // The local edit stays.
  }
}

/** After the user confirmed. No rollback: a failed request leaves the message gone here. */
export async function deleteOwnMessage(client: QueryClient, message: Message): Promise<void> {
  const workspaceId = String(message.workspace_id);
  const messageId = String(message.message_id);
  void recordUsageEvent(EVENTS.DELETED_WORKSPACE_MESSAGE, `message_id: ${messageId}`);
  const fileIds = new Set((message.attachments ?? []).flatMap((a) => (a.file_id === undefined ? [] : [String(a.file_id)])));
  if (fileIds.size) {
    client.setQueryData<MessageAttachment[]>(queryKeys.getWorkspaceFiles({ workspaceId }), (files) =>
      files?.filter((f) => !fileIds.has(String(f.file_id))),
    );
  }
  if (isClientMadeId(messageId)) {
    forgetUnsent(client, [messageId]);
    await new Promise((resolve) => setTimeout(resolve, OPTIMISTIC_DELETE_DELAY_MS));
    deleteMessage(client, { message_id: messageId, workspace_id: workspaceId });
    return;
  }
  deleteMessage(client, { message_id: messageId, workspace_id: workspaceId });
  await workspaceService.deleteWorkspaceMessage(workspaceId, messageId).catch(() => undefined);
}

export async function copyMessage(message: Message): Promise<void> {
  await writeClipboardText(message.content ?? '');
  showVaultToast({ message: 'Copied to clipboard!', status: 'success', duration: 6000 });
  void recordUsageEvent(EVENTS.WORKSPACE_MESSAGE_COPIED, `message_id: ${String(message.message_id)}`);
}
