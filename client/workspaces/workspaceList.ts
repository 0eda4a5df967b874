// The rules of the conversation list: which workspaces show, in which order, under which name and
// picture, and what each row and tab says. Ids are compared as strings throughout.
import { isSupportAccount } from '../identity/api/myUserProfileQuery';
import { FILE_STATUS, sameId } from '../vault/vaultRecords';
import type { ActivityElement, Message, Workspace, WorkspaceUser } from './workspaceRecords';

export const DIRECT_TAB = 0;
export const GROUPS_TAB = 1;

export const NOTES_TO_SELF = 'Notes to Self';
/** A pending conversation whose invitation is not cached yet. */
export const UNNAMED_INVITEE = 'Invitation Pending';
export const PENDING_CONNECTION_TEXT = 'Connection Request is Pending';
export const NO_MESSAGES_TEXT = 'No messages have been sent';
export const NEW_ATTACHMENTS_TEXT = 'New attachment(s) available';
export const NO_MESSAGE_TEXT = 'No message text';
const SUMMARY_LENGTH = 25;

/** The three badge source lists. */
export interface ActivityLists {
  unread: readonly ActivityElement[];
  newReactions: readonly ActivityElement[];
  pendingRequests: readonly ActivityElement[];
}

/** The fields of a connection record the list reads. */
export interface ConnectionDates {
  connection_id?: string | number;
  date_created?: string;
  role_id?: string | number;
}

export function isArchived(workspace: Workspace): boolean {
  return workspace.status?.description === 'Removed';
}

export function isOwnedBy(workspace: Workspace, userId: string | undefined): boolean {
  return sameId(workspace.primary_user?.user_id, userId);
}

/** A direct conversation whose other party is still being asked to connect. */
export function isPendingConnection(workspace: Workspace): boolean {
  return Boolean(workspace.is_direct) && workspace.invitation_id !== undefined && workspace.invitation_id !== null;
}

/**
 * The user's conversation with oneself: direct, nobody else to show, owned by the user. An
 * invitation to a number without an account leaves its conversation with the sender alone too.
 */
export function isNotesToSelf(workspace: Workspace, ownUserId: string | undefined): boolean {
  return Boolean(workspace.is_direct) && !workspace.avatar_info && !isPendingConnection(workspace) && isOwnedBy(workspace, ownUserId);
}

function fullName(user: WorkspaceUser | undefined): string {
  return `${user?.first_name ?? ''} ${user?.last_name ?? ''}`.trim();
}

export function displayName(workspace: Workspace, ownUserId: string | undefined): string {
  if (!workspace.is_direct) return workspace.name ?? '';
  if (workspace.avatar_info) return fullName(workspace.avatar_info);
  if (isPendingConnection(workspace)) return workspace.invitee_name || UNNAMED_INVITEE;
  if (isOwnedBy(workspace, ownUserId)) return NOTES_TO_SELF;
  return fullName(workspace.primary_user);
}

export type AvatarChoice =
  | { kind: 'picture' }
  | { kind: 'own' }
  | { kind: 'person'; person: WorkspaceUser }
  | { kind: 'group' };

/** What represents a workspace in the list and the header. */
export function avatarChoice(workspace: Workspace): AvatarChoice {
  if (workspace.has_avatar) return { kind: 'picture' };
  if (!workspace.is_direct) return { kind: 'group' };
  const count = workspace.member_count === undefined || workspace.member_count === null ? undefined : Number(workspace.member_count);
  if (count === undefined || count === 1) return { kind: 'own' };
  if (count === 2) {
    const person = workspace.avatar_info ?? workspace.primary_user;
    return person ? { kind: 'person', person } : { kind: 'own' };
  }
  return { kind: 'group' };
}

export interface ListOptions {
  showHiddenDMs?: boolean;
  showArchivedGroups?: boolean;
}

/** The list as views read it: hidden and archived workspaces as asked, sorted by name. */
export function visibleWorkspaces(list: readonly Workspace[], options: ListOptions = {}): Workspace[] {
  const { showHiddenDMs = false, showArchivedGroups = true } = options;
  return list
    .filter((w) => (showHiddenDMs || !w.hidden) && (showArchivedGroups || !isArchived(w)))
    .sort((a, b) => {
      const x = (a.name ?? '').toLowerCase();
      const y = (b.name ?? '').toLowerCase();
      return x < y ? -1 : x > y ? 1 : 0;
    });
}

export function hasNewActivity(workspaceId: string, activity: ActivityLists): boolean {
  const mine = (e: ActivityElement) => sameId(e.workspace_id, workspaceId);
  return activity.unread.some(mine) || activity.newReactions.some(mine) || activity.pendingRequests.some(mine);
}

function later(a: string | null | undefined, b: string | null | undefined): string {
  const x = a ?? '';
  const y = b ?? '';
  return x > y ? x : y;
}

/** The later of the newest reaction and the newest message; undefined without a last message. */
function activityDate(workspace: Workspace): string | undefined {
  if (!workspace.last_message) return undefined;
  return later(workspace.last_reaction_date, workspace.last_message.date_delivered);
}

function descending(x: string, y: string): number {
  return x < y ? 1 : x > y ? -1 : 0;
}

/** New activity first; then conversations without a message; then the most recent first. */
export function byActivity(list: readonly Workspace[], activity: ActivityLists): Workspace[] {
  const active = new Map(list.map((w) => [w.workspace_id, hasNewActivity(w.workspace_id, activity)]));
  return [...list].sort((a, b) => {
    const activeA = active.get(a.workspace_id) ? 0 : 1;
    const activeB = active.get(b.workspace_id) ? 0 : 1;
    if (activeA !== activeB) return activeA - activeB;
    const dateA = activityDate(a);
    const dateB = activityDate(b);
    if (dateA === undefined || dateB === undefined) return (dateA === undefined ? 0 : 1) - (dateB === undefined ? 0 : 1);
    return descending(dateA, dateB);
  });
}

/** Direct conversations by recency alone, a conversation without messages dated by its connection. */
export function byRecency(list: readonly Workspace[], connections: readonly ConnectionDates[]): Workspace[] {
  const dateOf = (w: Workspace): string | undefined =>
    activityDate(w) ?? connections.find((c) => sameId(c.connection_id, w.connection_id))?.date_created;
  const dated = list.map((w) => ({ w, date: dateOf(w) || undefined }));
  return dated
    .sort((a, b) => {
      if (a.date === undefined || b.date === undefined) return (a.date === undefined ? 1 : 0) - (b.date === undefined ? 1 : 0);
      return descending(a.date, b.date);
    })
    .map((d) => d.w);
}

/** Whether a term is long enough to search and to narrow the list. */
export function isActiveTerm(term: string): boolean {
  return term.length >= 2;
}

/** The direct tab searches display names, the groups tab group names; case is ignored. */
export function nameMatches(workspace: Workspace, tab: number, term: string, ownUserId: string | undefined): boolean {
  const name = tab === DIRECT_TAB ? displayName(workspace, ownUserId) : (workspace.name ?? '');
  return name.toLowerCase().includes(term.toLowerCase());
}

export interface TabInput {
  tab: number;
  activity: ActivityLists;
  term: string;
  connections: readonly ConnectionDates[];
  ownUserId: string | undefined;
}

/** The tab's workspaces before any search term: filtered and in the tab's order. */
export function tabWorkspaces(list: readonly Workspace[], input: Omit<TabInput, 'term'>): Workspace[] {
  const inTab = visibleWorkspaces(list).filter((w) => Boolean(w.is_direct) === (input.tab === DIRECT_TAB));
  const ordered = byActivity(inTab, input.activity);
  return input.tab === DIRECT_TAB ? byRecency(ordered, input.connections) : ordered;
}

/** The rows of a tab: its workspaces, narrowed by an active search term. */
export function listedWorkspaces(list: readonly Workspace[], input: TabInput): Workspace[] {
  const rows = tabWorkspaces(list, input);
  return isActiveTerm(input.term) ? rows.filter((w) => nameMatches(w, input.tab, input.term, input.ownUserId)) : rows;
}

export interface TabBadges {
  direct: number;
  groups: number;
}

/** `ignoredWorkspaceId`: the open workspace while the page shows and the application is active. */
export function tabBadges(list: readonly Workspace[], activity: ActivityLists, ignoredWorkspaceId: string | null): TabBadges {
  const direct = new Set(list.filter((w) => w.is_direct).map((w) => String(w.workspace_id)));
  const groups = new Set(list.filter((w) => !w.is_direct).map((w) => String(w.workspace_id)));
  const counted = (e: ActivityElement) => !sameId(e.workspace_id, ignoredWorkspaceId);
  const countIn = (ids: Set<string>) =>
    [...activity.unread, ...activity.newReactions].filter((e) => counted(e) && ids.has(String(e.workspace_id))).length;
  return {
    direct: countIn(direct),
    groups: countIn(groups) + activity.pendingRequests.filter(counted).length,
  };
}

export function showsActivityDot(workspaceId: string, activity: ActivityLists, ignoredWorkspaceId: string | null): boolean {
  return !sameId(workspaceId, ignoredWorkspaceId) && hasNewActivity(workspaceId, activity);
}

/** The open workspace whose activity is not counted: only while the page shows and the app is active. */
export function ignoredWorkspace(selectedWorkspaceId: string | null, appIsActive: boolean): string | null {
  return appIsActive ? selectedWorkspaceId : null;
}

/** The newest cached message with no attachments, or with every attachment available. */
export function newestUsableMessage(messages: readonly Message[]): Message | undefined {
  return messages.find((m) => !m.attachments?.length || m.attachments.every((a) => a.status?.description === FILE_STATUS.available));
}

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/**
 * The first `count` characters as a reader counts them (an emoji sequence or a letter with its
 * accents is one), so a cut never splits one into stray code units; undefined when not longer.
 */
export function cutAtGraphemes(text: string, count: number): string | undefined {
  if (text.length <= count) return undefined;
  let end = 0;
  let seen = 0;
  for (const { segment } of graphemes.segment(text)) {
    if (seen === count) return text.slice(0, end);
    end += segment.length;
    seen += 1;
  }
  return undefined;
}

export function messageSummary(message: Message | undefined): string {
  if (!message) return NO_MESSAGES_TEXT;
  const content = message.content ?? '';
  if (content) {
    const cut = cutAtGraphemes(content, SUMMARY_LENGTH);
    return cut === undefined ? content : `${cut}...`;
  }
  return message.attachments?.length ? NEW_ATTACHMENTS_TEXT : NO_MESSAGE_TEXT;
}

/** The row's second line; `typing` is the typing text when members are typing. */
export function rowSecondLine(workspace: Workspace, messages: readonly Message[], typing: string | null): string {
  if (typing) return typing;
  if (isPendingConnection(workspace)) return PENDING_CONNECTION_TEXT;
  return messageSummary(newestUsableMessage(messages));
}

/** The tab labels; a support account sees its own wording. */
export function tabLabels(ownRoleId: string | number | undefined): [string, string] {
  return isSupportAccount({ role_id: ownRoleId }) ? ['Engage', 'Broadcast'] : ['Direct Messages', 'Groups'];
}
