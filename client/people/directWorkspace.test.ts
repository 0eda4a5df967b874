import { describe, expect, it } from 'vitest';
import type { Workspace } from '../workspaces/workspaceRecords';
import { findConnectionWorkspace, findInvitationWorkspace, findSupportWorkspace } from './directWorkspace';

const support = { user_id: 's', first_name: 'TALVO', last_name: 'Support', role_id: 3 };
const member = { user_id: 'u2', first_name: 'Bo', last_name: 'Lee', role_id: 1 };

describe('finding the conversation of a connection, an invitation or the support account', () => {
  const list: Workspace[] = [
    { workspace_id: 'g', is_direct: false, connection_id: '7', primary_user: support },
    { workspace_id: 'pending', is_direct: true, invitation_id: '12', primary_user: support },
    { workspace_id: 'd7', is_direct: true, connection_id: '7', primary_user: member, hidden: true },
    { workspace_id: 'help', is_direct: true, connection_id: '9', primary_user: { ...support, role_id: '3' } },
  ];

  it('takes direct conversations only, hidden ones included, ids as text or number', () => {
    expect(findConnectionWorkspace(list, 7)?.workspace_id).toBe('d7');
    expect(findConnectionWorkspace(list, '8')).toBeUndefined();
    expect(findInvitationWorkspace(list, 12)?.workspace_id).toBe('pending');
    expect(findInvitationWorkspace(list, '012')?.workspace_id).toBe('pending');
    expect(findInvitationWorkspace(undefined, 12)).toBeUndefined();
  });

  it('finds the support conversation by its owner of role 3 that belongs to a connection', () => {
    expect(findSupportWorkspace(list)?.workspace_id).toBe('help');
    expect(findSupportWorkspace(list.slice(0, 3))).toBeUndefined();
    expect(findSupportWorkspace([{ workspace_id: 'x', connection_id: '', primary_user: support }])).toBeUndefined();
  });
});
