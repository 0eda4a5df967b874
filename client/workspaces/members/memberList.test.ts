import { describe, expect, it } from 'vitest';
import type { Connection } from '../../people/peopleRecords';
import type { Workspace } from '../workspaceRecords';
import { connectButton, displayedMembers, pickerCandidates, requestNumberText, ringColor, type MemberContext, type MemberEntry } from './memberList';

const ME = '1';
const me = { user_id: ME, first_name: 'Ada', last_name: 'Zed', company_name: 'Own Profile Co' };
const connection = (userId: string, first: string, last: string | null, extra: Partial<Connection> = {}): Connection => ({
  connection_id: Number(userId) * 10,
  user_id: userId,
  first_name: first,
  last_name: last,
  company_name: `${first} Connection Co`,
  ...extra,
});
const connections = [connection('2', 'Bo', 'Owner'), connection('4', 'Cy', 'Brown'), connection('6', 'Di', null)];
const context: MemberContext = { ownUserId: ME, ownProfile: me, connections };

const entries: MemberEntry[] = [
  { user_id: '5', first_name: 'Eve', last_name: 'adams', company_name: 'Entry Co' },
  { user_id: '2', first_name: 'Bo', last_name: 'Owner', company_name: 'Entry Co' },
  { user_id: '6', first_name: 'Di', pending: true },
  { user_id: ME, first_name: 'Ada', last_name: 'Zed', company_name: 'Entry Co' },
  { user_id: '4', first_name: 'Cy', last_name: 'Brown', company_name: 'Entry Co', pending: true },
  { user_id: '7', first_name: 'Flo', last_name: 'Carter' },
];
const group = (fields: Partial<Workspace> = {}): Workspace => ({
  workspace_id: 'w1',
  name: 'Trip',
  primary_user: { user_id: '2', first_name: 'Bo', last_name: 'Owner' },
  ...fields,
});

describe('displayedMembers', () => {
  it('lists the owner first, then by last name (locale order, those without one last), each with the best record', () => {
    const rows = displayedMembers(group(), entries, context);
    expect(rows.map((r) => r.userId)).toEqual(['2', '5', '4', '7', '1', '6']);
    const byId = Object.fromEntries(rows.map((r) => [r.userId, r]));
    expect(byId['2']).toMatchObject({ owner: true, pending: false, person: { company_name: 'Bo Connection Co' } });
    // The user's own profile, a connection with the entry's pending flag, a stranger's own entry.
    expect(byId['1']).toMatchObject({ self: true, person: { company_name: 'Own Profile Co' } });
    expect(byId['4']).toMatchObject({ pending: true, person: { company_name: 'Cy Connection Co' } });
    expect(byId['4']?.connection?.connection_id).toBe(40);
    expect(byId['5']).toMatchObject({ connection: undefined, person: { company_name: 'Entry Co' } });
  });

  it.each<[string, Workspace, MemberContext, string[], string]>([
    ['a member of a read-only group sees only the owner', group({ read_only: true }), context, ['2'], 'Bo Connection Co'],
    [
      'the owner of a read-only group sees everybody, the owner row from their own profile',
      group({ read_only: true, primary_user: { user_id: ME } }),
      context,
      ['1', '5', '4', '7', '2', '6'],
      'Own Profile Co',
    ],
    [
      'an owner who is neither the user nor a connection shows as `primary_user`',
      group({ read_only: true, primary_user: { user_id: '9', first_name: 'Gus', company_name: 'Primary Co' } }),
      context,
      ['9'],
      'Primary Co',
    ],
  ])('%s', (_case, workspace, ctx, order, ownerCompany) => {
    const rows = displayedMembers(workspace, entries, ctx);
    expect(rows.map((r) => r.userId)).toEqual(order);
    expect(rows[0]?.person.company_name).toBe(ownerCompany);
  });

  it('shows the owner alone while the member list is not loaded', () => {
    expect(displayedMembers(group(), undefined, context).map((r) => r.userId)).toEqual(['2']);
  });
});

describe('member row controls', () => {
  const rows = Object.fromEntries(displayedMembers(group(), entries, context).map((r) => [r.userId, r]));
  it.each<[string, string, boolean, ReturnType<typeof connectButton>, 'blue' | 'orange']>([
    ['the user', '1', false, { shown: false }, 'blue'],
    ['a connection', '2', false, { shown: false }, 'blue'],
    ['a stranger', '5', false, { shown: true, label: 'Connect', disabled: false }, 'orange'],
    ['a stranger already invited', '5', true, { shown: true, label: 'Pending', disabled: true }, 'orange'],
    ['a connection whose membership waits', '4', false, { shown: true, label: 'Pending', disabled: true }, 'blue'],
  ])('%s', (_case, userId, invited, button, ring) => {
    const row = rows[userId];
    if (!row) throw new Error(`no row ${userId}`);
    expect(connectButton(row, invited)).toEqual(button);
    expect(ringColor(row)).toBe(ring);
  });
});

describe('pickerCandidates', () => {
  const all = [
    ...connections,
    connection('8', 'Hal', 'Support', { role_id: 3 }),
    connection('9', 'Ida', 'Able', { role_id: '2' }),
    connection(ME, 'Ada', 'Zed'),
  ];
  it.each<[string, string, MemberEntry[] | undefined, string[]]>([
    ['connections not yet members, no support account, not oneself, by last name', '', [{ user_id: '2' }], ['9', '4', '6']],
    ['a requested member is not offered again', '', [{ user_id: '4', pending: true }], ['9', '2', '6']],
    ['the search is part of the first or last name, any case', 'BR', undefined, ['4']],
    ['a search for a first name', ' di ', undefined, ['6']],
    ['nothing matches', 'zz', undefined, []],
  ])('%s', (_case, search, members, ids) => {
    expect(pickerCandidates(all, members, search, ME).map((c) => c.user_id)).toEqual(ids);
  });
});

describe('requestNumberText', () => {
  it.each<[unknown, string]>([
    ['+12015550123', '(201) 555-0123'],
    ['2015550123', '(201) 555-0123'],
    ['+442071838750', '020 7183 8750'],
    ['', 'N/A'],
    [null, 'N/A'],
    ['not a number', 'not a number'],
  ])('%s', (mobile, text) => {
    expect(requestNumberText(mobile)).toBe(text);
  });
});
