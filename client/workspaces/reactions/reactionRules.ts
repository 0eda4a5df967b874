// Reaction totals on a message and the cached list of who reacted. The same rules serve the local
// change and the hub's echo of it, so the user's own reaction is never counted twice.
import { sameId } from '../../vault/vaultRecords';
import type { Message, ReactionListEntry, ReactionRecord } from '../workspaceRecords';

export type ReactionChange = 'added' | 'updated' | 'removed';


function bump(totals: Partial<Record<string, number>>, type: string | undefined, by: 1 | -1): Partial<Record<string, number>> {
  if (type === undefined) return totals;
  const current = totals[type];
  return { ...totals, [type]: by === 1 ? (current ?? 0) + 1 : Math.max(0, (current ?? 0) - 1) };
}

export function applyReactionToMessage(message: Message, change: ReactionChange, record: ReactionRecord, ownUserId: string | undefined): Message {
  const mine = sameId(record.user?.user_id, ownUserId);
  const myType = message.my_reaction?.type;
  const totals = message.reaction_totals ?? {};
  switch (change) {
    case 'added':
      if (mine && myType === record.type) return message;
      return {
        ...message,
        reaction_totals: bump(totals, record.type, 1),
        ...(mine ? { my_reaction: { type: record.type, date: record.date } } : {}),
      };
    case 'removed':
      if (mine && !myType) return message;
      return { ...message, reaction_totals: bump(totals, record.type, -1), ...(mine ? { my_reaction: null } : {}) };
    case 'updated':
      if (mine && myType === record.to_type) return message;
      return {
        ...message,
        reaction_totals: bump(bump(totals, record.to_type, 1), record.from_type, -1),
        ...(mine ? { my_reaction: { type: record.to_type, date: record.date } } : {}),
      };
  }
}

export function applyReactionToList(list: ReactionListEntry[], change: ReactionChange, record: ReactionRecord): ReactionListEntry[] {
  const userId = record.user?.user_id;
  const index = list.findIndex((entry) => sameId(entry.user?.user_id, userId));
  switch (change) {
    case 'added':
      return index >= 0 ? list : [...list, { date: record.date, type: record.type, user: record.user }];
    case 'updated':
      if (index < 0 || list[index].type === record.to_type) return list;
      return list.map((entry, i) => (i === index ? { date: record.date, type: record.to_type, user: record.user ?? entry.user } : entry));
    case 'removed':
      return index < 0 ? list : list.filter((_, i) => i !== index);
  }
}

/** The change that choosing `type` makes: the current type removes, another one updates, none adds. */
export function reactionChangeFor(message: Message, type: string): ReactionChange {
  const current = message.my_reaction?.type;
  if (!current) return 'added';
  return current === type ? 'removed' : 'updated';
}
