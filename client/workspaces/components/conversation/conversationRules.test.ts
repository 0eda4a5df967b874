import { describe, expect, it } from 'vitest';
import type { Message, Workspace } from '../../workspaceRecords';
import {
  composerKeyAction,
  emptyBodyText,
  insertAtSelection,
  messageLengthError,
  messageMenu,
  messageTimeText,
  reactionChips,
  reactionListTabs,
  showsSentMark,
  timelineMessages,
  topRowText,
} from './conversationRules';

const ME = '7';
const waiting = { file_id: '1', status: { status_id: 4, description: 'Waiting for Contents' } };
const available = { file_id: '2', status: { status_id: 4, description: 'Available' } };
const msg = (id: string, fields: Partial<Message> = {}): Message => ({ message_id: id, sent_by: { user_id: '8' }, ...fields });

describe('timelineMessages', () => {
  const newestFirst = [
    msg('4', { attachments: [waiting] }),
    msg('3', { sent_by: { user_id: ME }, attachments: [waiting] }),
    msg('2', { system_generated: true, content: 'Group created' }),
    msg('1', { attachments: [available] }),
  ];
  it.each<[string, Workspace, string[]]>([
    ['a group', { workspace_id: 'g' }, ['1', '2', '3']],
    ['a read-only group hides notices', { workspace_id: 'g', read_only: true }, ['1', '3']],
    ['a pending connection hides notices', { workspace_id: 'd', is_direct: true, invitation_id: 5 }, ['1', '3']],
  ])('%s: oldest first, others\u2019 waiting messages held back', (_case, workspace, ids) => {
    expect(timelineMessages(newestFirst, workspace, ME).map((m) => m.message_id)).toEqual(ids);
  });
});

it.each<[string, Workspace, boolean, string]>([
  ['messages', { workspace_id: '1' }, true, 'There are no older messages.'],
  ['none', { workspace_id: '1' }, false, 'Messages will appear here as they are sent.'],
  ['pending connection', { workspace_id: '1', is_direct: true, invitation_id: '4', avatar_info: { first_name: 'Ada' } }, true, 'Connection Invite Sent to Ada'],
])('top row with %s', (_case, workspace, hasMessages, text) => {
  expect(topRowText(workspace, hasMessages)).toBe(text);
});

describe('messageTimeText', () => {
  const now = new Date(2026, 5, 17, 15, 0);
  const at = (h: number, m: number) => new Date(2026, 5, 17, h, m).toISOString();
  it.each<[string, Partial<Message>, string]>([
    ['never edited', { date_delivered: at(9, 5) }, '9:05 AM'],
    ['edit date equal to delivery', { date_delivered: at(9, 5), date_last_updated: at(9, 5) }, '9:05 AM'],
    ['edited later', { date_delivered: at(9, 5), date_last_updated: at(10, 30) }, 'Edited 10:30 AM'],
  ])('%s', (_case, fields, text) => {
    expect(messageTimeText(msg('1', fields), now)).toBe(text);
  });
});

it.each<[string, Message, boolean, boolean]>([
  ['delivered', msg('12'), false, true],
  ['uploads running', msg('12'), true, false],
  ['an attachment waiting', msg('12', { attachments: [waiting] }), false, false],
  ['still optimistic', msg('3f2b8c1e-4d5a-4b6c-9d7e-8f9a0b1c2d3e'), false, false],
])('sent mark: %s', (_case, message, uploading, shown) => {
  expect(showsSentMark(message, uploading)).toBe(shown);
});

it('an empty message of someone else still waiting says so; otherwise its contents were removed', () => {
  expect(emptyBodyText(msg('1', { attachments: [waiting] }), false)).toBe('Waiting on attachment(s).');
  expect(emptyBodyText(msg('1', { attachments: [waiting] }), true)).toBe('Message contents removed.');
  expect(emptyBodyText(msg('1'), false)).toBe('Message contents removed.');
});

describe('messageMenu', () => {
  const base = { own: true, hasText: true, singleLink: false, acceptsPosts: true, systemGenerated: false };
  it.each<[string, Partial<typeof base>, ReturnType<typeof messageMenu>]>([
    ['own text', {}, { offered: true, edit: true, copy: 'Copy Message', delete: true }],
    ['own link', { singleLink: true }, { offered: true, edit: true, copy: 'Copy Link', delete: true }],
    ['own attachments only', { hasText: false }, { offered: true, edit: true, copy: undefined, delete: true }],
    ['someone else\u2019s text', { own: false }, { offered: true, edit: false, copy: 'Copy Message', delete: false }],
    ['someone else\u2019s attachments only', { own: false, hasText: false }, { offered: false, edit: false, copy: undefined, delete: false }],
    ['a workspace that takes no posts', { acceptsPosts: false }, { offered: false, edit: true, copy: 'Copy Message', delete: true }],
  ])('%s', (_case, input, menu) => {
    expect(messageMenu({ ...base, ...input })).toEqual(menu);
  });
});

describe('composerKeyAction', () => {
  it.each<[string, boolean, boolean, boolean, string]>([
    ['Enter', false, true, false, 'send'],
    ['Enter', true, true, false, 'newline'],
    ['Enter', false, true, true, 'newline'],
    ['Enter', false, false, false, 'newline'],
    ['Tab', false, true, false, 'tab'],
    ['Tab', true, true, false, 'none'],
    ['a', false, true, false, 'none'],
  ])('%s shift=%s wide=%s expanded=%s → %s', (key, shift, wide, expanded, action) => {
    expect(composerKeyAction(key, shift, { wide, expanded })).toBe(action);
  });

  it('a tab replaces the selection', () => {
    expect(insertAtSelection('ab cd', 2, 3, '\t')).toEqual({ text: 'ab\tcd', caret: 3 });
  });
});

it('reaction chips: types above 0 in picker order, the own one marked', () => {
  const message = msg('1', { reaction_totals: { like: 0, sad: 1, love: 3 }, my_reaction: { type: 'sad' } });
  expect(reactionChips(message)).toEqual([
    { type: 'love', emoji: '\u2764\uFE0F', count: 3, mine: false },
    { type: 'sad', emoji: '\u{1F622}', count: 1, mine: true },
  ]);
  expect(reactionChips(msg('2'))).toEqual([]);
});

it('reaction list tabs follow the picker order of the types present', () => {
  expect(reactionListTabs([{ type: 'wow' }, { type: 'love' }, { type: 'wow' }, { type: 'unknown' }])).toEqual(['love', 'wow']);
});

describe('messageLengthError', () => {
  // The service counts bytes of UTF-8: 64 KiB of ASCII, but fewer characters of anything wider.
  it.each<[string, string, boolean]>([
    ['64 KiB of ASCII', 'a'.repeat(65536), true],
    ['one byte more', 'a'.repeat(65537), false],
    ['two-byte letters filling 64 KiB', '\u00e9'.repeat(32768), true],
    ['three-byte signs, one too many', '\u20ac'.repeat(21846), false],
    ['emoji filling 64 KiB', '\u{1F600}'.repeat(16384), true],
    ['one emoji more', '\u{1F600}'.repeat(16385), false],
  ])('%s', (_, text, sendable) => {
    expect(messageLengthError(text) === undefined).toBe(sendable);
  });

  it('says how long the text is and what the limit is', () => {
    expect(messageLengthError('a'.repeat(70000))).toBe('This message is too long to send (69 KiB). A message can hold up to 64 KiB of text.');
  });
});
