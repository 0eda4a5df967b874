// Messages the user sent that the service has not confirmed are kept per user in local storage, so
// that closing the application offline or after a failed send loses no text. When a workspace's
// messages are (re)loaded, such a message that the list lacks is put back flagged for a resend;
// one the list holds as delivered (by its optimistic id) is forgotten.
import type { Query, QueryClient } from '@tanstack/react-query';
import { pendingRecords } from '../../core/state/pendingRecords';
import { ownUserId } from '../../identity/api/myUserProfileQuery';
import type { Message, WorkspaceMessages } from '../workspaceRecords';
import { NOT_DELIVERED, sortNewestFirst } from './messageRules';

const unsent = pendingRecords<Message>('messages');

export function keepUnsent(client: QueryClient, message: Message): void {
  const userId = ownUserId(client);
  if (userId === undefined) return;
  const kept = unsent.load(userId).filter((m) => m.message_id !== message.message_id);
  unsent.keep(userId, [...kept, { ...message, flag: NOT_DELIVERED }]);
}

export function forgetUnsent(client: QueryClient, messageIds: string[]): void {
  const userId = ownUserId(client);
  if (userId === undefined) return;
  const kept = unsent.load(userId);
  const rest = kept.filter((m) => !messageIds.includes(String(m.message_id)));
  if (rest.length !== kept.length) unsent.keep(userId, rest);
}

export interface RestoreResult {
  messages: Message[];
  /** Kept messages the list holds as delivered. */
  delivered: string[];
}

/** Pure: the list with the missing unsent messages of its workspace put back (same list when nothing changes). */
export function withUnsent(messages: Message[], pending: Message[], workspaceId: string): RestoreResult {
  const ids = new Set(messages.map((m) => String(m.message_id)));
  const confirmed = new Set(messages.flatMap((m) => (m.optimistic_message_id ? [String(m.optimistic_message_id)] : [])));
  const delivered: string[] = [];
  const missing: Message[] = [];
  for (const message of pending) {
    if (String(message.workspace_id) !== workspaceId) continue;
    const id = String(message.message_id);
    if (confirmed.has(id)) delivered.push(id);
    else if (!ids.has(id)) missing.push({ ...message, flag: NOT_DELIVERED });
  }
  return { messages: missing.length ? sortNewestFirst([...messages, ...missing]) : messages, delivered };
}

function restoreInto(client: QueryClient, query: Query, pending: Message[]): void {
  const data = query.state.data as WorkspaceMessages | undefined;
  if (!data || !Array.isArray(data.messages)) return;
  const { messages, delivered } = withUnsent(data.messages, pending, String(data.workspaceId));
  if (delivered.length) forgetUnsent(client, delivered);
  if (messages !== data.messages) client.setQueryData(query.queryKey, { ...data, messages });
}

/**
 * Watches every write of a messages cache for the whole session, and the arrival of the own
 * profile (whose id names the kept messages), which may come after the first messages.
 */
export function restoreUnsentMessages(client: QueryClient): () => void {
  return client.getQueryCache().subscribe((event) => {
    if (event.type !== 'updated' || event.action.type !== 'success') return;
    const query = event.query as Query;
    const name = query.queryKey[0];
    if (name !== 'getWorkspaceMessages' && name !== 'getMyUserProfile') return;
    const userId = ownUserId(client);
    if (userId === undefined) return;
    const pending = unsent.load(userId);
    if (!pending.length) return;
    const queries = name === 'getWorkspaceMessages' ? [query] : client.getQueryCache().findAll({ queryKey: ['getWorkspaceMessages'] });
    for (const each of queries) restoreInto(client, each, pending);
  });
}
