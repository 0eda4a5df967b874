// The lines between messages that help reading: where a new day begins, and where the messages the
// user has not read yet begin.
import dayjs, { type Dayjs } from 'dayjs';
import { sameId } from '../../../vault/vaultRecords';
import type { Message } from '../../workspaceRecords';
import { isOwnMessage } from './conversationRules';

export const UNREAD_DIVIDER = 'unread';

/** The day a message belongs to: the time it was sent, as the timeline is ordered by it. */
function messageDay(message: Message): Dayjs | undefined {
  const time = message.date_sent ?? message.date_delivered;
  if (!time) return undefined;
  const day = dayjs(time);
  return day.isValid() ? day.startOf('day') : undefined;
}

/** "Today", "Yesterday", the weekday within the last week, else the date (with the year when not this one). */
export function dayLabel(day: Dayjs, now: Date): string {
  const today = dayjs(now).startOf('day');
  const daysAgo = today.diff(day.startOf('day'), 'day');
  if (daysAgo === 0) return 'Today';
  if (daysAgo === 1) return 'Yesterday';
  if (daysAgo > 1 && daysAgo < 7) return day.format('dddd');
  return day.year() === today.year() ? day.format('dddd, MMMM D') : day.format('MMMM D, YYYY');
}

/**
 * The label of the day that begins at each message (oldest first), by index: the first message with
 * a readable date, and every later one whose calendar day (local time) differs from the one before.
 */
export function daySeparators(oldestFirst: readonly Message[], now: Date = new Date()): Map<number, string> {
  const labels = new Map<number, string>();
  let current: Dayjs | undefined;
  oldestFirst.forEach((message, index) => {
    const day = messageDay(message);
    if (!day || (current && day.isSame(current))) return;
    current = day;
    labels.set(index, dayLabel(day, now));
  });
  return labels;
}

/**
 * The index (in the timeline, oldest first) of the first message the user has not read: the oldest
 * one from someone else that came after the read marker and after the user's own last word since.
 * Undefined when everything is read, there is no marker, or the marker's message is not in the list.
 * `newestFirst` is the whole message list, hidden messages included, where the marker is looked up.
 */
export function firstUnreadIndex(
  oldestFirst: readonly Message[],
  newestFirst: readonly Message[],
  bookmarkId: string | number | null | undefined,
  ownUserId: string | undefined,
): number | undefined {
  if (bookmarkId === null || bookmarkId === undefined || String(bookmarkId) === '') return undefined;
  const marker = newestFirst.findIndex((message) => sameId(message.message_id, bookmarkId));
  if (marker <= 0) return undefined;
  const newer = new Set(newestFirst.slice(0, marker).map((message) => String(message.message_id)));
  let first: number | undefined;
  oldestFirst.forEach((message, index) => {
    if (!newer.has(String(message.message_id))) return;
    if (isOwnMessage(message, ownUserId)) first = undefined;
    else if (!message.system_generated && first === undefined) first = index;
  });
  return first;
}
