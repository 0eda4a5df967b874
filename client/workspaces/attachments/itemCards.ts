// Shared notes and passwords as cards: their date line, what a click does and which mark they show.
import dayjs from 'dayjs';
import type { MessageAttachment } from '../workspaceRecords';

export const EXPIRED_COPY = 'This copy is expired';

export type ItemKind = 'note' | 'password';

export function itemKind(attachment: MessageAttachment): ItemKind | undefined {
  if (attachment.note_id !== undefined && attachment.note_id !== null) return 'note';
  if (attachment.password_id !== undefined && attachment.password_id !== null) return 'password';
  return undefined;
}

export function itemId(attachment: MessageAttachment): string | undefined {
  const kind = itemKind(attachment);
  if (kind === undefined) return undefined;
  return String(kind === 'note' ? attachment.note_id : attachment.password_id);
}

/** The dates a card and a vault copy are compared by. */
export interface ItemDates {
  date_created?: string | null;
  date_last_updated?: string | null;
}

const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : undefined);

/** "Updated: MMM DD, YYYY" from the last update, else "Created: …"; empty without either. */
export function itemDateLine(item: ItemDates): string {
  const updated = text(item.date_last_updated);
  if (updated) return `Updated: ${dayjs(updated).format('MMM DD, YYYY')}`;
  const created = text(item.date_created);
  return created ? `Created: ${dayjs(created).format('MMM DD, YYYY')}` : '';
}

/** Pure. The shared copy was updated after the vault copy (its update, or else its creation). */
export function sharedIsNewer(shared: ItemDates, vaultCopy: ItemDates): boolean {
  const sharedTime = Date.parse(text(shared.date_last_updated) ?? '');
  const copyTime = Date.parse(text(vaultCopy.date_last_updated) ?? text(vaultCopy.date_created) ?? '');
  if (Number.isNaN(sharedTime)) return false;
  return Number.isNaN(copyTime) || sharedTime > copyTime;
}

export type CardAction = 'none' | 'save' | 'update' | 'open';
export type CardMark = 'none' | 'saved' | 'save';

export interface CardSituation {
  own: boolean;
  expired: boolean;
  shared: ItemDates;
  /** The user's vault item with the same id, when there is one. */
  vaultCopy: ItemDates | undefined;
}

/**
 * Pure. An expired copy cannot be opened; someone else's copy is saved when the vault has none, offered
 * as an update when it is newer, else (and on own messages) the vault's item is opened.
 */
export function cardAction({ own, expired, shared, vaultCopy }: CardSituation): CardAction {
  if (expired) return 'none';
  if (own) return 'open';
  if (!vaultCopy) return 'save';
  return sharedIsNewer(shared, vaultCopy) ? 'update' : 'open';
}

/** Pure. Saved when the vault copy is up to date, a save mark otherwise; none on own or expired copies. */
export function cardMark(situation: CardSituation): CardMark {
  if (situation.own || situation.expired) return 'none';
  return cardAction(situation) === 'open' ? 'saved' : 'save';
}
