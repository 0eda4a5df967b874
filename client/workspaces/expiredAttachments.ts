// A shared note or password is superseded when a later message carries the same item first.
import type { Message, MessageAttachment } from './workspaceRecords';

function itemKey(attachment: MessageAttachment | undefined): string | undefined {
  if (attachment?.note_id !== undefined && attachment.note_id !== null) return `note:${String(attachment.note_id)}`;
  if (attachment?.password_id !== undefined && attachment.password_id !== null) return `password:${String(attachment.password_id)}`;
  return undefined;
}

/** For a workspace's messages, whether a note or password attachment of one of them is an expired copy. */
export function expiryRule(messages: readonly Message[]): (message: Message, attachment: MessageAttachment) => boolean {
  const latestFirst = new Map<string, string>();
  for (const message of messages) {
    const key = itemKey(message.attachments?.[0]);
    const delivered = message.date_delivered;
    if (key === undefined || !delivered) continue;
    const known = latestFirst.get(key);
    if (known === undefined || delivered > known) latestFirst.set(key, delivered);
  }
  return (message, attachment) => {
    const key = itemKey(attachment);
    if (key === undefined) return false;
    const latest = latestFirst.get(key);
    return latest !== undefined && latest > (message.date_delivered ?? '');
  };
}
