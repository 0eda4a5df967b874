import { expect, it } from 'vitest';
import { expiryRule } from './expiredAttachments';
import type { Message } from './workspaceRecords';

const note = (id: string) => ({ note_id: id, name: `note ${id}` });
const password = (id: string) => ({ password_id: id, name: `password ${id}` });
const file = (id: string) => ({ file_id: id, name: `file ${id}` });

const messages: Message[] = [
  { message_id: '5', date_delivered: '2026-01-05T00:00:00Z', attachments: [file('n1'), note('n2')] },
  { message_id: '4', date_delivered: '2026-01-04T00:00:00Z', attachments: [password('p1')] },
  { message_id: '3', date_delivered: '2026-01-03T00:00:00Z', attachments: [note('n1'), password('p1'), note('n2')] },
  { message_id: '2', date_delivered: '2026-01-02T00:00:00Z', attachments: [note('n1')] },
];

it.each<[string, string, number, boolean]>([
  ['a later message shares the note first', '2', 0, true],
  ['the newest copy of the note', '3', 0, false],
  ['a later message shares the password first', '3', 1, true],
  ['a later message carries the note but not first', '3', 2, false],
  ['the newest copy of the password', '4', 0, false],
  ['a file id equal to a note id is not a note', '5', 0, false],
  ['a note that is never first', '5', 1, false],
])('%s', (_case, messageId, index, expired) => {
  const isExpired = expiryRule(messages);
  const message = messages.find((m) => m.message_id === messageId)!;
  expect(isExpired(message, message.attachments![index])).toBe(expired);
});
