import { describe, expect, it } from 'vitest';
import type { Message, ReactionRecord } from '../workspaceRecords';
import { applyReactionToList, applyReactionToMessage, reactionChangeFor, type ReactionChange } from './reactionRules';

const ME = 'u1';
const me = { user_id: ME, first_name: 'Ada', last_name: 'Byron' };
const other = { user_id: 'u2', first_name: 'Bob', last_name: 'Stone' };
const base: Message = { message_id: 'm1', reaction_totals: { like: 2, love: 1 }, my_reaction: { type: 'like', date: 'd0' } };
const reaction = (extra: Partial<ReactionRecord>): ReactionRecord => ({ message_id: 'm1', workspace_id: 'w1', date: 'd1', ...extra });

describe('reaction totals', () => {
  it.each<[string, ReactionChange, Partial<ReactionRecord>, Partial<Record<string, number>>, Message['my_reaction'] | 'same']>([
    ['someone else adds', 'added', { type: 'like', user: other }, { like: 3, love: 1 }, 'same'],
    ['the echo of my own reaction is not counted twice', 'added', { type: 'like', user: me }, { like: 2, love: 1 }, 'same'],
    ['someone adds a type not yet present', 'added', { type: 'wow', user: other }, { like: 2, love: 1, wow: 1 }, 'same'],
    ['my like becomes love: one count moves', 'updated', { from_type: 'like', to_type: 'love', user: me }, { like: 1, love: 2 }, { type: 'love', date: 'd1' }],
    ['the echo of that change does nothing more', 'updated', { from_type: 'like', to_type: 'like', user: me }, { like: 2, love: 1 }, 'same'],
    ['a count reaching 0', 'removed', { type: 'love', user: other }, { like: 2, love: 0 }, 'same'],
    ['a removal never goes below 0', 'removed', { type: 'sad', user: other }, { like: 2, love: 1, sad: 0 }, 'same'],
    ['I remove mine', 'removed', { type: 'like', user: me }, { like: 1, love: 1 }, null],
  ])('%s', (_, change, extra, totals, mine) => {
    const result = applyReactionToMessage(base, change, reaction(extra), ME);
    expect(result.reaction_totals).toEqual(totals);
    expect(result.my_reaction).toEqual(mine === 'same' ? base.my_reaction : mine);
  });

  it('the echo of my removal after the local one changes nothing', () => {
    const removed = applyReactionToMessage(base, 'removed', reaction({ type: 'like', user: me }), ME);
    expect(applyReactionToMessage(removed, 'removed', reaction({ type: 'like', user: me }), ME)).toBe(removed);
  });
});

describe('the cached list of who reacted', () => {
  const list = [{ date: 'd0', type: 'like', user: other }];
  it.each<[string, ReactionChange, Partial<ReactionRecord>, { date?: string; type?: string; user?: { user_id?: string } }[]]>([
    ['added once per user', 'added', { type: 'love', user: other }, list],
    ['a new user is appended', 'added', { type: 'love', user: me }, [...list, { date: 'd1', type: 'love', user: me }]],
    ['updated replaces the entry', 'updated', { from_type: 'like', to_type: 'wow', user: other }, [{ date: 'd1', type: 'wow', user: other }]],
    ['removed drops the entry', 'removed', { type: 'like', user: other }, []],
  ])('%s', (_, change, extra, expected) => {
    expect(applyReactionToList(list, change, reaction(extra))).toEqual(expected);
  });
});

it.each([
  [null, 'like', 'added'],
  [{ type: 'like' }, 'like', 'removed'],
  [{ type: 'like' }, 'love', 'updated'],
] as const)('choosing with %o and %s %s the reaction', (mine, type, change) => {
  expect(reactionChangeFor({ message_id: 'm1', my_reaction: mine }, type)).toBe(change);
});
