// The conversation file events: each edits the attachments of the messages it names and the
// conversation's file list. Optimistic attachments (still carrying a client-made id) are left as
// they are: their own upload replaces them.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { ownUserId } from '../../identity/api/myUserProfileQuery';
import { isClientMadeId } from '../../vault/fileIds';
import { sameId } from '../../vault/vaultRecords';
import { showVaultToast, VAULT_TEXTS } from '../../vault/vaultToasts';
import { idText, type Message, type MessageAttachment, type WorkspaceMessages } from '../workspaceRecords';
import type { HubEventHandler } from '../realtime/hubConnection';

/** The payload of a file event: a workspace file record naming its workspace and messages. */
export interface FileEvent extends MessageAttachment {
  file_id: string;
  workspace_id: string;
  message_ids: string[];
}

const UPDATED_FIELDS = ['content_type', 'file_id', 'has_thumbnail', 'name', 'description', 'size', 'status', 'uploaded_by', 'storage_key'] as const;
const QUARANTINED_FIELDS = ['content_type', 'file_id', 'has_thumbnail', 'name', 'size', 'status', 'uploaded_by', 'storage_key'] as const;

function pick(event: FileEvent, fields: readonly string[]): MessageAttachment {
  const picked: MessageAttachment = {};
  for (const field of fields) if (event[field] !== undefined) picked[field] = event[field];
  return picked;
}

/** The event as a file event, or undefined when it names no file, workspace or list of messages. */
export function readFileEvent(payload: unknown): FileEvent | undefined {
  if (!payload || typeof payload !== 'object' || Array.isArray(payload)) return undefined;
  const record = payload as Record<string, unknown>;
  const fileId = idText(record.file_id);
  const workspaceId = idText(record.workspace_id);
  if (fileId === undefined || workspaceId === undefined) return undefined;
  const ids = Array.isArray(record.message_ids) ? record.message_ids.map(idText).filter((id): id is string => id !== undefined) : [];
  return { ...(record as MessageAttachment), file_id: fileId, workspace_id: workspaceId, message_ids: ids };
}

type AttachmentEdit = (attachment: MessageAttachment) => MessageAttachment | null;

/** Applies `edit` to the event's file in each listed message; a list without a change is returned as it was. */
function editListedMessages(messages: Message[], event: FileEvent, edit: AttachmentEdit): Message[] {
  let changed = false;
  const next = messages.map((message) => {
    if (!event.message_ids.some((id) => sameId(id, message.message_id)) || !message.attachments) return message;
    let touched = false;
    const attachments = message.attachments.flatMap((attachment) => {
      if (!sameId(attachment.file_id, event.file_id) || isClientMadeId(attachment.file_id)) return [attachment];
      touched = true;
      const result = edit(attachment);
      return result ? [result] : [];
    });
    if (!touched) return message;
    changed = true;
    return { ...message, attachments };
  });
  return changed ? next : messages;
}

/** Pure. The attachment merged with the event's fields, keeping its correlation id. */
export function updateFileInMessages(messages: Message[], event: FileEvent): Message[] {
  const fields = pick(event, UPDATED_FIELDS);
  return editListedMessages(messages, event, (a) => ({ ...a, ...fields, correlation_id: a.correlation_id }));
}

/** Pure. The attachment becomes the quarantined record. */
export function quarantineFileInMessages(messages: Message[], event: FileEvent): Message[] {
  const record = pick(event, QUARANTINED_FIELDS);
  return editListedMessages(messages, event, () => record);
}

/** Pure. */
export function removeFileFromMessages(messages: Message[], event: FileEvent): Message[] {
  return editListedMessages(messages, event, () => null);
}

/** Pure. The list's entry with the event's id merged with it (or replaced by it); other entries as they are. */
export function mergeIntoFileList<T extends { file_id?: string | number }>(files: T[], event: FileEvent, replace = false): T[] {
  if (!files.some((f) => sameId(f.file_id, event.file_id))) return files;
  const { message_ids: _ids, ...record } = event;
  return files.map((f) => (sameId(f.file_id, event.file_id) ? ({ ...(replace ? {} : f), ...record } as unknown as T) : f));
}

/** Pure. */
export function removeFromFileList<T extends { file_id?: string | number }>(files: T[], fileId: string): T[] {
  const kept = files.filter((f) => !sameId(f.file_id, fileId));
  return kept.length === files.length ? files : kept;
}

function editMessagesCache(client: QueryClient, workspaceId: string, edit: (messages: Message[]) => Message[]): void {
  const key = queryKeys.getWorkspaceMessages({ workspaceId });
  const current = client.getQueryData<WorkspaceMessages>(key);
  if (!current?.messages) return;
  const messages = edit(current.messages);
  if (messages !== current.messages) client.setQueryData(key, { ...current, messages });
}

function editFilesCache(client: QueryClient, workspaceId: string, edit: (files: MessageAttachment[]) => MessageAttachment[]): void {
  const key = queryKeys.getWorkspaceFiles({ workspaceId });
  const current = client.getQueryData<unknown>(key);
  if (!Array.isArray(current)) return;
  const files = edit(current as MessageAttachment[]);
  if (files !== current) client.setQueryData(key, files);
}

/** A file's new details or status, from an event or a local edit. */
export function applyFileUpdate(client: QueryClient, event: FileEvent): void {
  editMessagesCache(client, event.workspace_id, (messages) => updateFileInMessages(messages, event));
  editFilesCache(client, event.workspace_id, (files) => mergeIntoFileList(files, event));
}

export function applyFileRemoval(client: QueryClient, event: FileEvent): void {
  editMessagesCache(client, event.workspace_id, (messages) => removeFileFromMessages(messages, event));
  // The file list follows as well: a removed file has no place in the conversation's files.
  editFilesCache(client, event.workspace_id, (files) => removeFromFileList(files, event.file_id));
}

export function applyFileQuarantine(client: QueryClient, event: FileEvent): void {
  if (sameId(event.uploaded_by?.user_id, ownUserId(client))) {
    showVaultToast({ title: VAULT_TEXTS.threatTitle, message: VAULT_TEXTS.threatMessage, status: 'error', duration: 6000, closable: true });
  }
  editMessagesCache(client, event.workspace_id, (messages) => quarantineFileInMessages(messages, event));
  editFilesCache(client, event.workspace_id, (files) => mergeIntoFileList(files, event, true));
}

export function fileHubHandlers(client: QueryClient): Record<string, HubEventHandler> {
  const on = (apply: (client: QueryClient, event: FileEvent) => void): HubEventHandler => (payload) => {
    const event = readFileEvent(payload);
    if (event) apply(client, event);
  };
  return {
    'new-workspace-file-available': on(applyFileUpdate),
    'workspace-file-updated': on(applyFileUpdate),
    'workspace-file-removed': on(applyFileRemoval),
    'new-workspace-file-quarantined': on(applyFileQuarantine),
  };
}
