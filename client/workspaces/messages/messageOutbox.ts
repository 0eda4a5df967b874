// Own messages in the outbox: sends (under their `optimistic_message_id`, which the service honours,
// so a retry after a lost answer stores one message), edits and deletes. A send that waits shows as
// its copy in the conversation, also after a restart; an edit or delete that waits is shown applied.
import type { Query, QueryClient } from '@tanstack/react-query';
import type { FieldMerge, NewChange, OutboxEntry } from '../../core/state/outbox/journal';
import type { Outbox, OutboxKind, Sent } from '../../core/state/outbox/outbox';
import type { MutationKeyName } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { isClientMadeId } from '../../vault/fileIds';
import { showVaultToast } from '../../vault/vaultToasts';
import type { SendMessageVariables, UpdateMessageVariables } from '../api/registerWorkspaceOperations';
import { confirmSent, filesLost, finishEditWithUploads, finishSendWithUploads } from '../attachments/attachmentUploads';
import { workspaceService, type EditMessageRequest, type SendMessageRequest } from '../api/workspaceService';
import type { Message, MessageEdit, WorkspaceMessages } from '../workspaceRecords';
import { deleteMessage, flagMessage, replaceMessage, updateMessage } from './messageCache';
import { NOT_DELIVERED, removeFromList, sortNewestFirst, updateInList } from './messageRules';

export const MESSAGE_KIND = 'message';

/** A send: the request, and the copy shown until the service answers. `replaces` names a failed copy the answer takes the place of. */
export interface SendFields {
  request: SendMessageRequest;
  copy: Message;
  replaces?: string;
}

/** An edit: the request, and the edit as applied to the shown message. */
export interface EditFields {
  request: EditMessageRequest;
  edit: MessageEdit;
}

const LABEL_LENGTH = 40;

export function messageLabel(content: string | undefined): string {
  const text = (content ?? '').trim();
  return text.length > LABEL_LENGTH ? `${text.slice(0, LABEL_LENGTH)}…` : text || 'Message';
}

function without(ids: string[] | undefined, removed: readonly string[] | undefined): string[] | undefined {
  if (!ids || !removed?.length) return ids;
  return ids.filter((id) => !removed.includes(id));
}

/** What a send carries, with what an edit of it added. */
function joined<T>(kept: T[] | undefined, added: T[] | undefined): T[] | undefined {
  return added?.length ? [...(kept ?? []), ...added] : kept;
}

const union = (a: string[] | undefined, b: string[] | undefined) => [...new Set([...(a ?? []), ...(b ?? [])])];

/** An edit of a message not yet sent changes its send; two edits merge, the later text and every removal kept. */
export const mergeMessageChange: FieldMerge = (older, newer) => {
  const edit = newer.fields as unknown as EditFields;
  if (older.action === 'create') {
    const send = older.fields as unknown as SendFields;
    const request: SendMessageRequest = {
      ...send.request,
      content: edit.request.content,
      attachments: joined(
        send.request.attachments?.filter((a) => !edit.request.attachment_ids_to_remove?.includes(a.correlation_id)),
        edit.request.new_attachments,
      ),
      vault_attachment_ids: joined(without(send.request.vault_attachment_ids, edit.request.attachment_ids_to_remove), edit.request.vault_attachment_ids),
      workspace_attachment_ids: without(send.request.workspace_attachment_ids, edit.request.attachment_ids_to_remove),
      note_attachment_ids: joined(without(send.request.note_attachment_ids, edit.request.note_ids_to_remove), edit.request.note_attachment_ids),
      password_attachment_ids: joined(without(send.request.password_attachment_ids, edit.request.password_ids_to_remove), edit.request.password_attachment_ids),
    };
    const copy = updateInList([send.copy], edit.edit)[0] ?? send.copy;
    return { ...send, request, copy };
  }
  const before = older.fields as unknown as EditFields;
  const merged: EditFields = {
    request: {
      ...before.request,
      content: edit.request.content,
      attachment_ids_to_remove: union(before.request.attachment_ids_to_remove, edit.request.attachment_ids_to_remove),
      note_ids_to_remove: union(before.request.note_ids_to_remove, edit.request.note_ids_to_remove),
      password_ids_to_remove: union(before.request.password_ids_to_remove, edit.request.password_ids_to_remove),
      new_attachments: joined(before.request.new_attachments, edit.request.new_attachments),
      vault_attachment_ids: joined(before.request.vault_attachment_ids, edit.request.vault_attachment_ids),
      note_attachment_ids: joined(before.request.note_attachment_ids, edit.request.note_attachment_ids),
      password_attachment_ids: joined(before.request.password_attachment_ids, edit.request.password_attachment_ids),
    },
    edit: {
      ...before.edit,
      ...edit.edit,
      removed_attachment_ids: union(before.edit.removed_attachment_ids, edit.edit.removed_attachment_ids),
      removed_note_attachment_ids: union(before.edit.removed_note_attachment_ids, edit.edit.removed_note_attachment_ids),
      removed_password_attachment_ids: union(before.edit.removed_password_attachment_ids, edit.edit.removed_password_attachment_ids),
    },
  };
  return merged as unknown as Record<string, unknown>;
};

/**
 * Pure: a workspace's list with what waits for it: sends the list lacks are put back (flagged, so
 * that Resend is offered), edits applied, deletes gone. The same list when nothing changes.
 */
export function withWaitingMessages(messages: Message[], entries: readonly OutboxEntry[], workspaceId: string): Message[] {
  let result = messages;
  const confirmed = new Set(messages.flatMap((m) => (m.optimistic_message_id ? [String(m.optimistic_message_id)] : [])));
  // A send that went out before the delete waits to be undone by it, not to be shown.
  const deleted = new Set(entries.flatMap((entry) => (entry.action === 'delete' ? [entry.recordId] : [])));
  const missing: Message[] = [];
  for (const entry of entries) {
    if (entry.scope !== workspaceId) continue;
    if (entry.action === 'create') {
      const { copy } = entry.fields as unknown as SendFields;
      const listed = confirmed.has(entry.recordId) || result.some((m) => String(m.message_id) === entry.recordId);
      if (!listed && !deleted.has(entry.recordId)) missing.push({ ...copy, flag: NOT_DELIVERED });
    } else if (entry.action === 'update') {
      // Under the service's id once the send it follows was answered.
      result = updateInList(result, { ...(entry.fields as unknown as EditFields).edit, message_id: entry.recordId });
    } else if (result.some((m) => String(m.message_id) === entry.recordId)) {
      result = removeFromList(result, entry.recordId);
    }
  }
  return missing.length ? sortNewestFirst([...result, ...missing]) : result;
}

/** Messages an earlier version kept in local storage: each a send to make again. */
export function legacyMessageChanges(records: unknown[]): NewChange[] {
  return records.flatMap((record): NewChange[] => {
    const message = record as Message;
    if (!message || typeof message !== 'object' || !isClientMadeId(message.message_id) || message.workspace_id === undefined) return [];
    const id = String(message.message_id);
    const request: SendMessageRequest = { content: message.content ?? '', date_sent: message.date_sent ?? new Date().toISOString(), optimistic_message_id: id };
    const fields: SendFields = { request, copy: { ...message, attachments: [] } };
    return [{ kind: MESSAGE_KIND, recordId: id, scope: String(message.workspace_id), action: 'create', fields: fields as unknown as Record<string, unknown>, label: messageLabel(message.content) }];
  });
}

/** Runs a mutation through its registered default, so that the cache knows a send is running. */
export function runMutation<TData, TVariables>(client: QueryClient, key: MutationKeyName, variables: TVariables): Promise<TData> {
  return client.getMutationCache().build<TData, Error, TVariables, unknown>(client, { mutationKey: [key] }).execute(variables);
}

/**
 * A send whose picked files were lost with a restart (their bytes are held only in memory): refused
 * rather than sent without them, so the copy is flagged and a resend goes with what travels by id.
 */
export class FilesLostError extends Error {
  readonly response = { status: 410 };

  constructor() {
    super('The picked files of this message were not kept when the app closed.');
  }
}

const toast = (title: string, message: string) => showVaultToast({ title, message, status: 'warning', duration: 10000, closable: true });

export function messageKind(client: QueryClient, box: Outbox): OutboxKind {
  return {
    kind: MESSAGE_KIND,
    legacy: { key: 'messages', changes: legacyMessageChanges },
    merge: mergeMessageChange,
    resendKeepsFirst: true,

    async send(entry): Promise<Sent> {
      const workspaceId = entry.scope ?? '';
      if (entry.action === 'create') {
        const { request } = entry.fields as unknown as SendFields;
        if (filesLost(request.attachments)) throw new FilesLostError();
        const record = await runMutation<Message, SendMessageVariables>(client, 'sendWorkspaceMessage', { workspaceId, request });
        return { recordId: String(record.message_id), record };
      }
      if (entry.action === 'update') {
        const { request } = entry.fields as unknown as EditFields;
        if (filesLost(request.new_attachments)) throw new FilesLostError();
        const variables: UpdateMessageVariables = { workspaceId, messageId: entry.recordId, request };
        return { record: await runMutation<Message, UpdateMessageVariables>(client, 'updateWorkspaceMessage', variables) };
      }
      await workspaceService.deleteWorkspaceMessage(workspaceId, entry.recordId);
      return {};
    },

    confirmed(entry, { record }) {
      const workspaceId = entry.scope ?? '';
      if (!record || typeof record !== 'object') return;
      const message = record as Message;
      if (entry.action === 'create') {
        const { replaces } = entry.fields as unknown as SendFields;
        if (replaces !== undefined) {
          deleteMessage(client, { message_id: replaces, workspace_id: workspaceId });
          if (!isClientMadeId(replaces)) box.enqueue({ kind: MESSAGE_KIND, recordId: replaces, scope: workspaceId, action: 'delete', fields: {}, label: entry.label });
        }
        // The confirmation is matched back to its copy by the optimistic id, never by position.
        const confirmed = { ...message, workspace_id: message.workspace_id ?? workspaceId, optimistic_message_id: message.optimistic_message_id ?? entry.recordId };
        const { request } = entry.fields as unknown as SendFields;
        if (request.attachments?.length) void finishSendWithUploads(client, workspaceId, confirmed, request.attachments);
        else confirmSent(client, confirmed);
      } else if (entry.action === 'update') {
        const { request } = entry.fields as unknown as EditFields;
        if (request.new_attachments?.length) void finishEditWithUploads(client, workspaceId, { ...message, message_id: entry.recordId }, request.new_attachments);
        else updateMessage(client, { ...message, workspace_id: workspaceId, message_id: entry.recordId }, { filesAreDoneUploading: true });
      }
    },

    async currentOf(entry) {
      const [record] = await workspaceService.getWorkspaceMessage(entry.scope ?? '', entry.recordId);
      return record;
    },

    // A delete goes as asked: only the sender can change the message, and deleting is what they chose.
    compare(entry, record) {
      if (entry.action !== 'update' || entry.base === undefined) return 'send';
      const stored = record as Message;
      if ((stored.date_last_updated ?? null) === (entry.base ?? null)) return 'send';
      return stored.content === (entry.fields as unknown as EditFields).request.content ? 'done' : 'conflict';
    },

    /** Edited on another device meanwhile: that version stays, and the offline text waits in the composer (unless it holds text). */
    conflict(entry, record) {
      const workspaceId = entry.scope ?? '';
      replaceMessage(client, { ...(record as Message), workspace_id: workspaceId });
      const store = useAppStore.getState();
      const keptInComposer = !store.workspaceMessages[workspaceId];
      if (keptInComposer) {
        store.setWorkspaceMessages({ ...store.workspaceMessages, [workspaceId]: (entry.fields as unknown as EditFields).request.content });
        store.setWorkspaceDraft(workspaceId);
      }
      toast(
        'Message Changed Elsewhere',
        `“${entry.label}” was edited on another device, so your offline edit was not sent${keptInComposer ? '; its text is in the message box' : ''}.`,
      );
    },

    gone(entry) {
      deleteMessage(client, { message_id: entry.recordId, workspace_id: entry.scope ?? '' });
      if (entry.action === 'update') toast('Message Deleted', `Your edit of “${entry.label}” was not sent: the message was deleted.`);
    },

    refused(entry, failure) {
      if (entry.action === 'create') {
        flagMessage(client, { message_id: entry.recordId, workspace_id: entry.scope ?? '', flag: NOT_DELIVERED });
        if (failure instanceof FilesLostError) toast('Message Not Delivered', `The files of “${entry.label}” were not kept when the app closed; a resend goes without them.`);
        else toast('Message Not Delivered', `“${entry.label}” was refused by the service.`);
      } else {
        toast(entry.action === 'update' ? 'Edit Not Saved' : 'Message Not Deleted', `“${entry.label}” was refused by the service.`);
      }
    },
  };
}

/**
 * Puts what waits into every messages cache written for the whole session (a full load, a delta, a
 * restart's first load), and into those already loaded when the journal is read.
 */
export function showWaitingMessages(client: QueryClient, box: Outbox): () => void {
  const apply = (query: Query) => {
    const data = query.state.data as WorkspaceMessages | undefined;
    if (!data || !Array.isArray(data.messages)) return;
    const entries = box.entries(MESSAGE_KIND);
    if (!entries.length) return;
    const messages = withWaitingMessages(data.messages, entries, String(data.workspaceId));
    if (messages !== data.messages) client.setQueryData(query.queryKey, { ...data, messages });
  };
  const applyAll = () => {
    for (const query of client.getQueryCache().findAll({ queryKey: ['getWorkspaceMessages'] })) apply(query);
  };
  const stopCache = client.getQueryCache().subscribe((event) => {
    const query = event.query as Query;
    if (event.type === 'updated' && event.action.type === 'success' && query.queryKey[0] === 'getWorkspaceMessages') apply(query);
  });
  const kind = messageKind(client, box);
  const stopKind = box.register({ ...kind, restore: applyAll });
  return () => {
    stopCache();
    stopKind();
  };
}
