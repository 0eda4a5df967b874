// Reaction changes applied to the message caches (local choices and hub events alike), and the
// user's own choice: applied at once, then sent; a failure keeps the local change.
import type { QueryClient } from '@tanstack/react-query';
import dayjs from 'dayjs';
import { queryKeys } from '../../core/state/queryKeys';
import { cachedMyUserProfile, ownUserId } from '../../identity/api/myUserProfileQuery';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { workspaceService } from '../api/workspaceService';
import { cachedMessages } from '../messages/messageCache';
import type { Message, ReactionListEntry, ReactionRecord } from '../workspaceRecords';
import { applyReactionToList, applyReactionToMessage, reactionChangeFor, type ReactionChange } from './reactionRules';

/** Totals on the cached message and the cached list of who reacted, when either is cached. */
export function applyReaction(client: QueryClient, change: ReactionChange, record: ReactionRecord): void {
  const workspaceId = String(record.workspace_id);
  const messageId = String(record.message_id);
  const current = cachedMessages(client, workspaceId);
  if (current?.messages.some((m) => String(m.message_id) === messageId)) {
    const own = ownUserId(client);
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId }), {
      ...current,
      messages: current.messages.map((m) => (String(m.message_id) === messageId ? applyReactionToMessage(m, change, record, own) : m)),
    });
  }
  client.setQueryData<ReactionListEntry[]>(queryKeys.getMessageReactions({ workspaceId, messageId }), (list) =>
    list ? applyReactionToList(list, change, record) : list,
  );
}

const USAGE = {
  added: USAGE_EVENTS.workspaces.REACTED_TO_WORKSPACE_MESSAGE,
  updated: USAGE_EVENTS.workspaces.UPDATED_MESSAGE_REACTION,
  removed: USAGE_EVENTS.workspaces.REMOVED_MESSAGE_REACTION,
} as const;

/** The picker's choice: the current type removes the reaction, another type changes it, none adds it. */
export async function chooseReaction(client: QueryClient, message: Message, type: string): Promise<void> {
  const workspaceId = String(message.workspace_id);
  const messageId = String(message.message_id);
  const change = reactionChangeFor(message, type);
  const profile = cachedMyUserProfile(client);
  const record: ReactionRecord = {
    date: dayjs().format('YYYY-MM-DDTHH:mm:ss.SSS'),
    message_id: messageId,
    workspace_id: workspaceId,
    type,
    user: profile ? { user_id: String(profile.user_id), first_name: profile.first_name, last_name: profile.last_name } : undefined,
    ...(change === 'updated' ? { from_type: message.my_reaction?.type, to_type: type } : {}),
  };
  applyReaction(client, change, record);
  void recordUsageEvent(USAGE[change], `message_id: ${messageId}, reaction_type: ${type}`);
  try {
    if (change === 'added') await workspaceService.reactToMessage(workspaceId, messageId, type);
    else if (change === 'updated') await workspaceService.updateMessageReaction(workspaceId, messageId, type);
    else await workspaceService.removeMessageReaction(workspaceId, messageId);
  } catch {
    // Kept as chosen; the next load of the messages brings the service's view.
  }
}
