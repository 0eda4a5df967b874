import { describe, expect, it } from 'vitest';
import {
  avatarChoice,
  displayName,
  isNotesToSelf,
  DIRECT_TAB,
  GROUPS_TAB,
  listedWorkspaces,
  rowSecondLine,
  showsActivityDot,
  tabBadges,
  tabLabels,
  tabWorkspaces,
  visibleWorkspaces,
  type ActivityLists,
  type ConnectionDates,
} from './workspaceList';
import type { Message, Workspace } from './workspaceRecords';

const ME = '7';
const me = { user_id: ME, first_name: 'Ada', last_name: 'Moss' };
const bo = { user_id: '8', first_name: 'Bo', last_name: 'Lind' };
const available = { status_id: 4, description: 'Available' };
const processing = { status_id: 2, description: 'Processing' };
const noActivity: ActivityLists = { unread: [], newReactions: [], pendingRequests: [] };

function group(id: string, extra: Partial<Workspace> = {}): Workspace {
  return { workspace_id: id, name: id, is_direct: false, primary_user: me, ...extra };
}

function direct(id: string, extra: Partial<Workspace> = {}): Workspace {
  return { workspace_id: id, is_direct: true, primary_user: me, avatar_info: { ...bo, first_name: id }, ...extra };
}

function delivered(date: string, reaction?: string): Partial<Workspace> {
  return { last_message: { message_id: `m-${date}`, date_delivered: date }, last_reaction_date: reaction ?? null };
}

const ids = (list: Workspace[]) => list.map((w) => w.workspace_id);

describe('display name', () => {
  it.each([
    ['a direct conversation names the other party', direct('x', { avatar_info: bo }), 'Bo Lind'],
    ['without another party, owned by the user: Notes to Self', direct('x', { avatar_info: undefined }), 'Notes to Self'],
    ['without another party, owned by someone else: the owner', direct('x', { avatar_info: undefined, primary_user: bo }), 'Bo Lind'],
    ['a group shows its name', group('Family'), 'Family'],
    ['a group never says Notes to Self', group('x', { name: 'Trip', avatar_info: undefined }), 'Trip'],
    ['my invitation to a number without an account: the invitee', direct('x', { avatar_info: undefined, invitation_id: 4, invitee_name: 'Dana Doe' }), 'Dana Doe'],
    ['my invitation before the invitations are cached', direct('x', { avatar_info: undefined, invitation_id: '4' }), 'Invitation Pending'],
    ['an invitation whose invitee has an account: the other party', direct('x', { avatar_info: bo, invitation_id: 4 }), 'Bo Lind'],
  ])('%s', (_, workspace, name) => {
    expect(displayName(workspace, ME)).toBe(name);
  });

  it('a pending conversation alone with the sender is not the one with oneself', () => {
    expect(isNotesToSelf(direct('x', { avatar_info: undefined, invitation_id: 4 }), ME)).toBe(false);
    expect(isNotesToSelf(direct('x', { avatar_info: undefined, invitation_id: null }), ME)).toBe(true);
  });

  it('compares the owner id as text', () => {
    expect(displayName(direct('x', { avatar_info: undefined, primary_user: { user_id: 7 as unknown as string } }), ME)).toBe('Notes to Self');
  });
});

describe('avatar', () => {
  it.each([
    ['an uploaded picture wins', direct('x', { has_avatar: true, member_count: 2 }), { kind: 'picture' }],
    ['a group without a picture', group('g', { member_count: 2 }), { kind: 'group' }],
    ['no member count: the own picture', direct('x', {}), { kind: 'own' }],
    ['one member: the own picture', direct('x', { member_count: 1 }), { kind: 'own' }],
    ['"2" as text: the other party', direct('x', { member_count: '2', avatar_info: bo }), { kind: 'person', person: bo }],
    ['two members without the other party: the owner', direct('x', { member_count: 2, avatar_info: undefined, primary_user: bo }), { kind: 'person', person: bo }],
    ['more members: the group icon', direct('x', { member_count: '3' }), { kind: 'group' }],
  ])('%s', (_, workspace, choice) => {
    expect(avatarChoice(workspace)).toEqual(choice);
  });
});

describe('filter', () => {
  const list = [
    group('b'),
    direct('hidden', { hidden: true, name: 'a' }),
    group('Archived', { status: { description: 'Removed' } }),
    group('C'),
  ];

  it('drops hidden conversations, keeps archived groups and sorts by lower-cased name', () => {
    expect(ids(visibleWorkspaces(list))).toEqual(['Archived', 'b', 'C']);
  });

  it('follows the display options', () => {
    expect(ids(visibleWorkspaces(list, { showHiddenDMs: true, showArchivedGroups: false }))).toEqual(['hidden', 'b', 'C']);
  });
});

describe('tab order', () => {
  const unreadIn = (...workspaceIds: string[]): ActivityLists => ({ ...noActivity, unread: workspaceIds.map((workspace_id) => ({ workspace_id })) });

  it.each<[string, Workspace[], ActivityLists, string[]]>([
    [
      'new activity first, recency kept among them',
      [group('old', delivered('2026-01-01')), group('newActive', delivered('2026-03-01')), group('oldActive', delivered('2026-02-01'))],
      unreadIn('oldActive', 'newActive'),
      ['newActive', 'oldActive', 'old'],
    ],
    [
      'a group without a message before those with messages',
      [group('a', delivered('2026-03-01')), group('b'), group('c', delivered('2026-04-01'))],
      noActivity,
      ['b', 'c', 'a'],
    ],
    [
      'a newer reaction counts as recency',
      [group('a', delivered('2026-03-01')), group('b', delivered('2026-01-01', '2026-05-01'))],
      noActivity,
      ['b', 'a'],
    ],
    [
      'reactions and member requests are activity too',
      [group('a', delivered('2026-03-01')), group('b', delivered('2026-01-01')), group('c', delivered('2026-02-01'))],
      { unread: [], newReactions: [{ workspace_id: 'c' }], pendingRequests: [{ workspace_id: 'b', user_id: '9' }] },
      ['c', 'b', 'a'],
    ],
  ])('groups tab: %s', (_, list, activity, order) => {
    expect(ids(tabWorkspaces(list, { tab: GROUPS_TAB, activity, connections: [], ownUserId: ME }))).toEqual(order);
  });

  const connections: ConnectionDates[] = [
    { connection_id: 11, date_created: '2026-02-15' },
    { connection_id: 12, date_created: '2026-06-01' },
  ];

  it('direct tab: recency alone, a conversation without messages dated by its connection, undated last', () => {
    const list = [
      direct('undated'),
      direct('jan', delivered('2026-01-01')),
      direct('connectedFeb', { connection_id: '11' }),
      direct('mar', delivered('2026-03-01')),
      direct('connectedJun', { connection_id: '12' }),
    ];
    const order = tabWorkspaces(list, { tab: DIRECT_TAB, activity: unreadIn('jan'), connections, ownUserId: ME });
    expect(ids(order)).toEqual(['connectedJun', 'mar', 'connectedFeb', 'jan', 'undated']);
  });

  it('each tab holds only its kind, and an active term narrows the rows by name', () => {
    const list = [direct('Bob'), direct('Carl'), group('Bobsled'), group('Chess')];
    const input = { activity: noActivity, connections: [], ownUserId: ME };
    expect(ids(listedWorkspaces(list, { ...input, tab: DIRECT_TAB, term: 'bo' }))).toEqual(['Bob']);
    expect(ids(listedWorkspaces(list, { ...input, tab: GROUPS_TAB, term: 'BO' }))).toEqual(['Bobsled']);
    expect(ids(listedWorkspaces(list, { ...input, tab: GROUPS_TAB, term: 'b' }))).toEqual(['Bobsled', 'Chess']);
  });
});

describe('tab badges and activity dot', () => {
  const list = [direct('d1'), direct('d2'), group('g1'), group('g2')];
  const activity: ActivityLists = {
    unread: [{ workspace_id: 'd1' }, { workspace_id: 'd1' }, { workspace_id: 'g1' }, { workspace_id: 'gone' }],
    newReactions: [{ workspace_id: 'd2' }, { workspace_id: 'g2' }],
    pendingRequests: [{ workspace_id: 'g1', user_id: '9' }, { workspace_id: 'g2', user_id: '10' }],
  };

  it.each([
    ['nothing open', null, { direct: 3, groups: 4 }],
    ['a direct conversation open', 'd1', { direct: 1, groups: 4 }],
    ['a group open', 'g1', { direct: 3, groups: 2 }],
  ])('%s', (_, open, badges) => {
    expect(tabBadges(list, activity, open)).toEqual(badges);
  });

  it('the dot follows activity and is hidden for the open row', () => {
    expect(showsActivityDot('g2', activity, null)).toBe(true);
    expect(showsActivityDot('g2', activity, 'g2')).toBe(false);
    expect(showsActivityDot('d3', activity, null)).toBe(false);
  });
});

describe('row second line', () => {
  const text = (content: string, extra: Partial<Message> = {}): Message => ({ message_id: content, content, ...extra });

  it.each<[string, Workspace, Message[], string | null, string]>([
    ['typing wins over everything', direct('x', { invitation_id: 3 }), [text('hi')], 'Bo is typing...', 'Bo is typing...'],
    ['a pending connection', direct('x', { invitation_id: 3 }), [text('hi')], null, 'Connection Request is Pending'],
    ['a short message', direct('x'), [text('See you at 5'), text('older')], null, 'See you at 5'],
    ['25 characters are kept whole', group('g'), [text('a'.repeat(25))], null, 'a'.repeat(25)],
    ['longer text is cut at 25', group('g'), [text(`${'b'.repeat(25)}c`)], null, `${'b'.repeat(25)}...`],
    ['attachments without text', group('g'), [text('', { attachments: [{ name: 'a.pdf', status: available }] })], null, 'New attachment(s) available'],
    ['no text and no attachment', group('g'), [text('')], null, 'No message text'],
    ['no messages', group('g'), [], null, 'No messages have been sent'],
    [
      'a message with a file still processing is skipped',
      group('g'),
      [text('uploading', { attachments: [{ name: 'a', status: available }, { name: 'b', status: processing }] }), text('before')],
      null,
      'before',
    ],
  ])('%s', (_, workspace, messages, typing, line) => {
    expect(rowSecondLine(workspace, messages, typing)).toBe(line);
  });

  // Each case: 24 characters of padding, then the 25th and 26th as a reader counts them.
  const family = '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}';
  const flag = '\u{1F1FA}\u{1F1F8}';
  const accented = 'e\u0301\u0323';
  const thumbsDark = '\u{1F44D}\u{1F3FF}';
  it.each([
    ['a family emoji joined by ZWJ', family, 'x'],
    ['a flag of two regional indicators', flag, flag],
    ['a letter with two combining marks', accented, 'z'],
    ['an emoji with a skin tone', thumbsDark, thumbsDark],
    ['a supplementary-plane letter', '\u{1D49C}', '\u{1D49C}'],
  ])('the cut keeps %s whole', (_, at25, at26) => {
    const padding = 'a'.repeat(24);
    expect(rowSecondLine(group('g'), [text(`${padding}${at25}${at26}`)], null)).toBe(`${padding}${at25}...`);
    expect(rowSecondLine(group('g'), [text(`${padding}${at25}`)], null)).toBe(`${padding}${at25}`);
  });

  it('25 emoji are not cut although they take more than 25 code units', () => {
    const emoji = '\u{1F600}'.repeat(25);
    expect(rowSecondLine(group('g'), [text(emoji)], null)).toBe(emoji);
  });

  it('a group with an invitation id is not a pending connection', () => {
    expect(rowSecondLine(group('g', { invitation_id: 3 }), [], null)).toBe('No messages have been sent');
  });
});

it('a support account sees its own tab labels', () => {
  expect(tabLabels(3)).toEqual(['Engage', 'Broadcast']);
  expect(tabLabels('1')).toEqual(['Direct Messages', 'Groups']);
});
