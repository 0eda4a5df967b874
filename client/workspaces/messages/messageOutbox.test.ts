import { describe, expect, it } from 'vitest';
import type { OutboxEntry } from '../../core/state/outbox/journal';
import type { Message } from '../workspaceRecords';
import { MESSAGE_KIND, withWaitingMessages, type EditFields, type SendFields } from './messageOutbox';
import { NOT_DELIVERED } from './messageRules';

const CLIENT_ID = '3f2b8c1e-8d4a-4c2b-9e1f-0a1b2c3d4e5f';

const entry = (seq: number, action: OutboxEntry['action'], recordId: string, fields: SendFields | EditFields | Record<string, never> = {}): OutboxEntry => ({
  seq,
  userId: 'u1',
  kind: MESSAGE_KIND,
  recordId,
  scope: 'w1',
  action,
  fields: fields as unknown as Record<string, unknown>,
  label: 'hello',
  attempts: 0,
  verify: false,
});

const copy: Message = { message_id: CLIENT_ID, workspace_id: 'w1', content: 'hello', date_delivered: '2026-12-18T00:00:00Z' };
const send: SendFields = { request: { content: 'hello', date_sent: '2026-12-18T00:00:00Z', optimistic_message_id: CLIENT_ID }, copy };
const edit = (messageId: string): EditFields => ({ request: { content: 'edited' }, edit: { message_id: messageId, workspace_id: 'w1', content: 'edited' } });
const stored: Message = { message_id: 'm1', optimistic_message_id: CLIENT_ID, workspace_id: 'w1', content: 'hello', date_delivered: '2026-12-18T00:00:01Z' };

describe('what waits, shown in a conversation', () => {
  it.each<[string, Message[], OutboxEntry[], [string, string | undefined, string | undefined][]]>([
    ['a send the list lacks comes back flagged', [], [entry(1, 'create', CLIENT_ID, send)], [[CLIENT_ID, 'hello', NOT_DELIVERED]]],
    ['a send the service holds is not shown twice', [stored], [entry(1, 'create', CLIENT_ID, send)], [['m1', 'hello', undefined]]],
    // The send went out before the delete, so both wait: the message stays gone.
    ['a send deleted after it went out stays gone', [], [entry(1, 'create', CLIENT_ID, send), entry(2, 'delete', CLIENT_ID)], []],
    // Made on the copy, renamed once the send was answered.
    ['an edit following its send shows on the stored message', [stored], [entry(2, 'update', 'm1', edit(CLIENT_ID))], [['m1', 'edited', undefined]]],
  ])('%s', (_name, messages, entries, expected) => {
    expect(withWaitingMessages(messages, entries, 'w1').map((m) => [String(m.message_id), m.content, m.flag])).toEqual(expected);
  });
});
