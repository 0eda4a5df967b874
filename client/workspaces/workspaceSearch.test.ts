import { describe, expect, it } from 'vitest';
import { DIRECT_TAB, GROUPS_TAB } from './workspaceList';
import type { Message, Workspace } from './workspaceRecords';
import { highlightMatch, isSearchable, messageResultTitle, searchBoxEnabled, searchConversations, type SearchCandidate } from './workspaceSearch';

const ME = '7';
const me = { user_id: ME, first_name: 'Ada', last_name: 'Moss' };
const bo = { user_id: '8', first_name: 'Bo', last_name: 'Lind' };
const support = { user_id: '1', first_name: 'Help', last_name: 'Desk', role_id: 3 };

const planning: Workspace = { workspace_id: 'g1', name: 'Planning', is_direct: false, primary_user: bo };
const withBo: Workspace = { workspace_id: 'd1', is_direct: true, primary_user: me, avatar_info: bo };

function message(id: string, extra: Partial<Message>): Message {
  return { message_id: id, sent_by: bo, ...extra };
}

const candidates: SearchCandidate[] = [
  {
    workspace: planning,
    messages: [
      message('m3', { content: 'the budget is done', date_sent: '2026-03-01' }),
      message('m2', { content: '', date_delivered: '2026-02-01', attachments: [{ file_id: 'f1', name: ' Budget 2026.xlsx ' }] }),
      message('m1', { content: 'Budget draft', date_sent: '2026-01-01', attachments: [{ file_id: 'f0', name: 'notes.txt' }] }),
      message('s1', { content: 'Budget was renamed', system_generated: true, date_sent: '2026-04-01' }),
    ],
  },
];

describe('search', () => {
  it('a single character does nothing', () => {
    expect(searchConversations(candidates, GROUPS_TAB, 'b', ME)).toBeNull();
  });

  it('finds messages and files case-insensitively, newest first, skipping system messages', () => {
    const result = searchConversations(candidates, GROUPS_TAB, 'BUDGET', ME);
    expect(result?.names).toEqual([]);
    expect(result?.messages.map((r) => r.message.message_id)).toEqual(['m3', 'm1']);
    expect(result?.files.map((r) => r.file.file_id)).toEqual(['f1']);
    expect(result?.files[0]?.workspace).toBe(planning);
  });

  it('a term matching only a file name gives only files', () => {
    const result = searchConversations(candidates, GROUPS_TAB, 'xlsx', ME);
    expect(result?.names).toEqual([]);
    expect(result?.messages).toEqual([]);
    expect(result?.files.map((r) => r.file.file_id)).toEqual(['f1']);
  });

  it('names are matched by display name in the direct tab', () => {
    const direct = [{ workspace: withBo, messages: [] }];
    expect(searchConversations(direct, DIRECT_TAB, 'lind', ME)?.names).toEqual([withBo]);
    expect(searchConversations(candidates, GROUPS_TAB, 'plan', ME)?.names).toEqual([planning]);
  });
});

describe('message result title', () => {
  it.each([
    ['in the user own direct conversation', withBo, 'Bo in Bo Lind'],
    ['a direct conversation owned by the other party', { ...withBo, primary_user: bo, avatar_info: me }, 'Bo to Ada Moss'],
    ['a group, even one owned by the user', { ...planning, primary_user: me }, 'Bo to Planning'],
  ])('%s', (_, workspace, title) => {
    expect(messageResultTitle({ workspace, message: message('m', {}) }, ME)).toBe(title);
  });
});

describe('highlight', () => {
  it.each([
    ['short text keeps everything', 'a budget plan', 'budget', { before: 'a ', match: 'budget', after: ' plan' }],
    [
      'long text keeps 20 characters on each side',
      `${'x'.repeat(30)}Budget${'y'.repeat(30)}`,
      'budget',
      { before: `...${'x'.repeat(20)}`, match: 'Budget', after: `${'y'.repeat(20)}...` },
    ],
    ['exactly 20 characters are not cut', `${'x'.repeat(20)}hit${'y'.repeat(20)}`, 'HIT', { before: 'x'.repeat(20), match: 'hit', after: 'y'.repeat(20) }],
  ])('%s', (_, content, term, parts) => {
    expect(highlightMatch(content, term)).toEqual(parts);
  });
});

describe('searchable', () => {
  it.each<[string, Workspace, boolean]>([
    ['a direct conversation', withBo, true],
    ['a hidden direct conversation', { ...withBo, hidden: true }, false],
    ['the conversation with oneself', { ...withBo, avatar_info: undefined }, false],
    ['a direct conversation of the support account', { ...withBo, primary_user: support }, false],
    ['a group', planning, true],
    ['a group of the support account', { ...planning, primary_user: support }, false],
  ])('%s', (_, workspace, searchable) => {
    expect(isSearchable(workspace, ME)).toBe(searchable);
  });

  it('the box is enabled by a searchable conversation or a present term', () => {
    const notesToSelf = { ...withBo, avatar_info: undefined };
    expect(searchBoxEnabled([notesToSelf], '', ME)).toBe(false);
    expect(searchBoxEnabled([notesToSelf], 'x', ME)).toBe(true);
    expect(searchBoxEnabled([notesToSelf, withBo], '', ME)).toBe(true);
  });
});
