// The message cache operations over the query cache: each applies a rule of messageRules to a
// workspace's "getWorkspaceMessages" entry and keeps the list row's `last_message` in step.
import type { QueryClient } from '@tanstack/react-query';
import dayjs from 'dayjs';
import { queryKeys } from '../../core/state/queryKeys';
import { workspaceService } from '../api/workspaceService';
import { editWorkspace, findWorkspace, setLastMessage } from '../workspaceListCache';
import type { Message, MessageAttachment, MessageEdit, WorkspaceMessages } from '../workspaceRecords';
import {
  appendToList,
  flagInList,
  isLastMessage,
  lastMessageSummary,
  mergeDelta,
  removeFromList,
  replaceInList,
  splitDelta,
  updateInList,
  type AppendOptions,
} from './messageRules';

const DAY_MS = 24 * 60 * 60 * 1000;

export function cachedMessages(client: QueryClient, workspaceId: string): WorkspaceMessages | undefined {
  return client.getQueryData<WorkspaceMessages>(queryKeys.getWorkspaceMessages({ workspaceId }));
}

function editMessages(client: QueryClient, workspaceId: string, edit: (messages: Message[]) => Message[]): boolean {
  const current = cachedMessages(client, workspaceId);
  if (!current) return false;
  const messages = edit(current.messages ?? []);
  if (messages !== current.messages) client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId }), { ...current, messages });
  return true;
}

function workspaceOf(record: { workspace_id?: string | number }): string | undefined {
  return record.workspace_id === undefined || record.workspace_id === null ? undefined : String(record.workspace_id);
}

/**
 * A workspace without a messages cache gets none here: its first view loads the whole list, which
 * a cache holding only this message would prevent.
 */
export function appendMessage(client: QueryClient, record: Message, options: AppendOptions = {}): void {
  const workspaceId = workspaceOf(record);
  if (workspaceId === undefined) return;
  editMessages(client, workspaceId, (messages) => appendToList(messages, record, options));
  setLastMessage(client, workspaceId, lastMessageSummary(record));
}

/**
 * The list row follows only when the replaced entry is the newest one: a poll of an older message
 * must not move the conversation back in the list.
 */
export function replaceMessage(client: QueryClient, record: Message): void {
  const workspaceId = workspaceOf(record);
  if (workspaceId === undefined) return;
  editMessages(client, workspaceId, (messages) => replaceInList(messages, record));
  const newest = cachedMessages(client, workspaceId)?.messages[0];
  if (newest && String(newest.message_id) === String(record.message_id)) setLastMessage(client, workspaceId, lastMessageSummary(newest));
}

export function updateMessage(client: QueryClient, edit: MessageEdit, options: AppendOptions = {}): void {
  const workspaceId = String(edit.workspace_id);
  editMessages(client, workspaceId, (messages) => updateInList(messages, edit, options));
  const updated = cachedMessages(client, workspaceId)?.messages.find((m) => String(m.message_id) === String(edit.message_id));
  editWorkspace(client, workspaceId, (w) =>
    isLastMessage(w.last_message, edit.message_id)
      ? {
          ...w,
          last_message: {
            ...w.last_message,
            content: updated?.content ?? edit.content,
            attachment_count: updated?.attachments?.length ?? w.last_message?.attachment_count,
            date_last_updated: updated?.date_last_updated ?? edit.date_last_updated,
          },
        }
      : w,
  );
}

/** When the summary row showed this message, the next newest takes its place; with none left the list is reloaded. */
export function deleteMessage(client: QueryClient, { message_id, workspace_id }: { message_id: string; workspace_id: string }): void {
  const workspaceId = String(workspace_id);
  editMessages(client, workspaceId, (messages) => removeFromList(messages, message_id));
  const workspace = findWorkspace(client, workspaceId);
  if (!workspace || !isLastMessage(workspace.last_message, message_id)) return;
  const newest = cachedMessages(client, workspaceId)?.messages[0];
  if (newest) {
    const { message_id: id, content, attachment_count, date_delivered } = lastMessageSummary(newest);
    setLastMessage(client, workspaceId, { attachment_count, content, date_delivered, message_id: id });
  } else {
    void client.refetchQueries({ queryKey: queryKeys.getWorkspaces(), exact: true });
  }
}

export function flagMessage(client: QueryClient, { message_id, workspace_id, flag }: { message_id: string; workspace_id: string; flag: string | undefined }): void {
  editMessages(client, String(workspace_id), (messages) => flagInList(messages, message_id, flag));
}

// Workspaces with a delta pull on its way (the pull is not a cached query, so the cache cannot say).
const deltasRunning = new Set<string>();

export function messagesBeingFetched(client: QueryClient, workspaceId: string): boolean {
  return deltasRunning.has(workspaceId) || client.isFetching({ queryKey: queryKeys.getWorkspaceMessages({ workspaceId }), exact: true }) > 0;
}

function attachmentFileIds(messages: Message[]): Set<string> {
  return new Set(messages.flatMap((m) => m.attachments ?? []).flatMap((a) => (a.file_id === undefined ? [] : [String(a.file_id)])));
}

function mergeDeltaFiles(client: QueryClient, workspaceId: string, removed: Message[], fresh: Message[]): void {
  const key = queryKeys.getWorkspaceFiles({ workspaceId });
  const freshFiles = fresh.flatMap((m) => m.attachments ?? []).filter((a) => a.file_id !== undefined);
  const files = client.getQueryData<MessageAttachment[]>(key);
  if (!files) {
    client.setQueryData(key, freshFiles);
    return;
  }
  const removedIds = attachmentFileIds(removed);
  const kept = files.filter((f) => !removedIds.has(String(f.file_id)));
  const keptIds = new Set(kept.map((f) => String(f.file_id)));
  const added = freshFiles.filter((a) => !keptIds.has(String(a.file_id)));
  if (added.length || kept.length !== files.length) client.setQueryData(key, [...kept, ...added]);
}

/**
 * Merges changed and removed messages of one workspace into its messages and files caches (the
 * fresh ones become the cache when there is none). Messages whose attachments are still processing
 * are left for their event or the poll.
 */
export function mergeMessagesDelta(client: QueryClient, workspaceId: string, delta: Message[]): void {
  const split = splitDelta(delta);
  mergeDeltaFiles(client, workspaceId, split.removed, split.fresh);
  if (!editMessages(client, workspaceId, (messages) => mergeDelta(messages, split))) {
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId }), { messages: split.fresh, workspaceId });
  }
}

/** Pulls what changed since the cache was last written (with a day's overlap, so clock skew loses nothing). */
export async function fetchWorkspaceMessagesDelta(client: QueryClient, workspaceId: string): Promise<void> {
  const key = queryKeys.getWorkspaceMessages({ workspaceId });
  const writtenAt = client.getQueryState(key)?.dataUpdatedAt ?? 0;
  const lastPulledAt = writtenAt ? dayjs(writtenAt - DAY_MS).format() : undefined;
  deltasRunning.add(workspaceId);
  try {
    const delta = await workspaceService.getWorkspaceMessagesDelta(workspaceId, lastPulledAt);
    mergeMessagesDelta(client, workspaceId, delta.messages);
  } finally {
    deltasRunning.delete(workspaceId);
  }
}

/** The whole list afresh ("Sync Messages"). */
export async function refetchMessagesForWorkspace(client: QueryClient, workspaceId: string): Promise<void> {
  const list = await workspaceService.getAllMessagesForWorkspace(workspaceId);
  const current = cachedMessages(client, workspaceId);
  client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId }), { ...current, ...list, messages: list.messages, workspaceId });
}
