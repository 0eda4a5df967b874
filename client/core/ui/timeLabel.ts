// The short time label of conversations, the workspace list and the notes list.
import dayjs from 'dayjs';

const WEEK_MS = 7 * 24 * 60 * 60 * 1000;

/** "h:mm A" on the same calendar day, "ddd h:mm A" within the last 7 days, "MMM D h:mm A" this year, else "M-D-YY h:mm A"; "" when missing or unreadable. */
export function shortTimeLabel(time: string | Date | null | undefined, now: Date = new Date()): string {
  if (!time) return '';
  const date = dayjs(time);
  if (!date.isValid()) return '';
  const today = dayjs(now);
  if (date.isSame(today, 'day')) return date.format('h:mm A');
  const age = today.diff(date);
  if (age >= 0 && age < WEEK_MS) return date.format('ddd h:mm A');
  if (date.year() === today.year()) return date.format('MMM D h:mm A');
  return date.format('M-D-YY h:mm A');
}
