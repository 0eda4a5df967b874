import { describe, expect, it } from 'vitest';
import type { Workspace } from '../workspaceRecords';
import { shareTargets, targetsInTab, type TargetConnection } from './shareTargets';

const ME = 'u0';
const message = (date: string) => ({ message_id: `m-${date}`, date_delivered: date });

const connections: TargetConnection[] = [
  { connection_id: 'c1', user_id: 'u1', date_created: '2026-01-01T00:00:00Z' },
  { connection_id: 'c2', user_id: 'u2', date_created: '2026-03-01T00:00:00Z' },
];

const list: Workspace[] = [
  { workspace_id: 'g-old', name: 'Old group', last_message: message('2026-02-01T00:00:00Z') },
  { workspace_id: 'g-new', name: 'New group', last_message: message('2026-02-10T00:00:00Z'), last_reaction_date: null },
  { workspace_id: 'g-react', name: 'Reacted', last_message: message('2026-01-01T00:00:00Z'), last_reaction_date: '2026-02-20T00:00:00Z' },
  { workspace_id: 'g-empty', name: 'Quiet group' },
  { workspace_id: 'g-archived', name: 'Archived', status: { description: 'Removed' } },
  { workspace_id: 'g-readonly', name: 'Announcements', read_only: true },
  {
    workspace_id: 'd1',
    is_direct: true,
    member_count: '2',
    connection_id: 'c1',
    avatar_info: { user_id: 'u1', first_name: 'Jordan', last_name: 'Reyes' },
    last_message: message('2026-02-05T00:00:00Z'),
  },
  // Hidden, and dated by its connection: later than d1's message.
  { workspace_id: 'd2', is_direct: true, hidden: true, member_count: 2, connection_id: 'c2', avatar_info: { user_id: 'u2', first_name: 'Morgan', last_name: 'Okafor' } },
  { workspace_id: 'd-stranger', is_direct: true, member_count: 2, avatar_info: { user_id: 'u9', first_name: 'Ex', last_name: 'Contact' } },
  { workspace_id: 'd-self', is_direct: true, member_count: '1', primary_user: { user_id: ME } },
];

describe('the targets of a share', () => {
  it('leaves out archived groups, read-only workspaces and conversations with people who are no connections', () => {
    const ids = shareTargets(list, { connections, ownUserId: ME }).map((w) => w.workspace_id);
    expect(ids).not.toContain('g-archived');
    expect(ids).not.toContain('g-readonly');
    expect(ids).not.toContain('d-stranger');
    expect(ids).toContain('d2');
    expect(ids).toContain('d-self');
  });

  it('puts groups without messages first, then the most recent message or reaction', () => {
    const groups = targetsInTab(shareTargets(list, { connections, ownUserId: ME }), 'Groups', '', ME);
    expect(groups.map((w) => w.workspace_id)).toEqual(['g-empty', 'g-react', 'g-new', 'g-old']);
  });

  it('orders direct conversations by recency, one without messages dated by its connection', () => {
    const direct = targetsInTab(shareTargets(list, { connections, ownUserId: ME }), 'Direct Messages', '', ME);
    expect(direct.map((w) => w.workspace_id)).toEqual(['d2', 'd1', 'd-self']);
  });

  it('leaves out the workspace it was opened from', () => {
    const ids = shareTargets(list, { connections, ownUserId: ME, excludedWorkspaceId: 'g-new' }).map((w) => w.workspace_id);
    expect(ids).not.toContain('g-new');
  });

  it.each([
    ['Direct Messages', 'JORDAN', ['d1']],
    ['Direct Messages', 'notes to', ['d-self']],
    ['Groups', 'group', ['g-empty', 'g-new', 'g-old']],
    ['Groups', 'jordan', []],
  ] as const)('in %s, "%s" finds %j', (tab, term, ids) => {
    const found = targetsInTab(shareTargets(list, { connections, ownUserId: ME }), tab, term, ME);
    expect(found.map((w) => w.workspace_id)).toEqual(ids);
  });
});
