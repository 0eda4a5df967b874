import { describe, expect, it } from 'vitest';
import type { Workspace } from '../workspaceRecords';
import { headerAction, membershipRules, requestsBarText, type MembershipRules } from './membershipRules';

const ME = '7';
const mine = { user_id: ME };
const theirs = { user_id: '8' };
const archived = { status_id: 2, description: 'Removed' };

type Row = [string, Workspace, boolean, Partial<MembershipRules>];
const W = (fields: Partial<Workspace>): Workspace => ({ workspace_id: '1', ...fields });

describe('membershipRules', () => {
  it.each<Row>([
    ['own group', W({ primary_user: mine }), true,
      { owner: true, acceptsPosts: true, ownerOnlyList: false, addMemberOffered: true, renameOffered: true, ownerControls: true, leaveOffered: false, hideOffered: false }],
    ['own group, offline', W({ primary_user: mine }), false, { renameOffered: false, ownerControls: true, addMemberOffered: true }],
    ['somebody else’s group', W({ primary_user: theirs }), true,
      { owner: false, acceptsPosts: true, ownerOnlyList: false, addMemberOffered: true, renameOffered: false, ownerControls: false, leaveOffered: true }],
    ['read-only, a member', W({ read_only: true, primary_user: theirs }), true, { acceptsPosts: false, ownerOnlyList: true, leaveOffered: true }],
    ['read-only, the owner', W({ read_only: true, primary_user: mine }), true, { acceptsPosts: true, ownerOnlyList: false }],
    ['read-only and archived, the owner still posts', W({ read_only: true, status: archived, primary_user: mine }), true, { acceptsPosts: true, addMemberOffered: false }],
    ['archived, a member', W({ status: archived, primary_user: theirs }), true, { acceptsPosts: false, addMemberOffered: false, leaveOffered: true }],
    ['archived, the owner', W({ status: archived, primary_user: mine }), true, { acceptsPosts: false, addMemberOffered: false, ownerControls: true }],
    ['a direct conversation the user started', W({ is_direct: true, primary_user: mine, avatar_info: { user_id: '8' } }), true,
      { owner: true, addMemberOffered: false, renameOffered: false, ownerControls: false, leaveOffered: false, hideOffered: true }],
    ['a direct conversation started by the other', W({ is_direct: true, primary_user: theirs, avatar_info: theirs }), true, { hideOffered: true, leaveOffered: false }],
    ['the conversation with oneself', W({ is_direct: true, primary_user: mine }), true, { hideOffered: false, acceptsPosts: true }],
    ['an owner id given as a number', W({ primary_user: { user_id: 7 as unknown as string } }), true, { owner: true, ownerControls: true }],
  ])('%s', (_case, workspace, online, expected) => {
    expect(membershipRules(workspace, ME, online)).toMatchObject(expected);
  });
});

describe('headerAction', () => {
  const rulesOf = (workspace: Workspace) => membershipRules(workspace, ME, true);
  it.each<[string, Workspace, { self: boolean } | undefined, boolean, string | undefined]>([
    ['owner in a member’s profile', W({ primary_user: mine }), { self: false }, true, 'Remove member'],
    ['owner in a member’s profile, narrow', W({ primary_user: mine }), { self: false }, false, 'Remove'],
    ['owner in the own profile', W({ primary_user: mine }), { self: true }, true, undefined],
    ['a member in another member’s profile', W({ primary_user: theirs }), { self: false }, true, undefined],
    ['owner in the details', W({ primary_user: mine }), undefined, true, 'Delete group'],
    ['owner in the details, narrow', W({ primary_user: mine }), undefined, false, 'Delete'],
    ['member in the details', W({ primary_user: theirs }), undefined, true, 'Leave group'],
    ['member in the details, narrow', W({ primary_user: theirs }), undefined, false, 'Leave'],
    ['a direct conversation', W({ is_direct: true, primary_user: theirs, avatar_info: theirs }), undefined, true, 'Hide conversation'],
    ['a direct conversation, narrow', W({ is_direct: true, primary_user: theirs, avatar_info: theirs }), undefined, false, 'Hide'],
    ['the conversation with oneself', W({ is_direct: true, primary_user: mine }), undefined, true, undefined],
  ])('%s', (_case, workspace, profileOf, wide, label) => {
    expect(headerAction(workspace, rulesOf(workspace), { wide, profileOf })?.label).toBe(label);
  });
});

describe('requestsBarText', () => {
  it.each<[string, Workspace, number, string | undefined]>([
    ['the owner with two waiting', W({ primary_user: mine }), 2, '(2) New group members requested'],
    ['the owner with none waiting', W({ primary_user: mine }), 0, undefined],
    ['a member never sees it', W({ primary_user: theirs }), 2, undefined],
  ])('%s', (_case, workspace, pending, text) => {
    expect(requestsBarText(membershipRules(workspace, ME, true), pending)).toBe(text);
  });
});
