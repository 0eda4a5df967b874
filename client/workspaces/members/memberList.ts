// A group's member list as the details panel and the "Add Members" picker show it: who is listed, in
// which order, under which record, and which connections may still be added. Ids compare as text.
import { parsePhoneNumberFromString } from 'libphonenumber-js';
import { isSupportAccount } from '../../identity/api/myUserProfileQuery';
import { compareByLastName } from '../../people/peopleList';
import type { Connection } from '../../people/peopleRecords';
import { sameId } from '../../vault/vaultRecords';
import type { Workspace, WorkspaceUser } from '../workspaceRecords';

/** An element of "getWorkspaceAdditionalUsers". */
export interface MemberEntry extends WorkspaceUser {
  company_name?: string | null;
  mobile_number?: string | null;
  connection_id?: string | number | null;
  /** A request awaiting the owner. */
  pending?: boolean;
}

/** The fields of a person the rows and the profile read; any of the three records has them. */
export interface MemberPerson {
  user_id: string;
  first_name?: string | null;
  last_name?: string | null;
  company_name?: string | null;
  mobile_number?: string | null;
  has_profile_photo?: boolean | null;
  role_id?: string | number | null;
  date_created?: string | null;
}

export interface MemberRow {
  userId: string;
  /** The best record known: the own profile, else the connection, else the entry itself. */
  person: MemberPerson;
  owner: boolean;
  self: boolean;
  /** A connection of the signed-in user (the connection record was found). */
  connection: Connection | undefined;
  pending: boolean;
}

export interface MemberContext {
  ownUserId: string | undefined;
  ownProfile: MemberPerson | undefined;
  connections: readonly Connection[];
}

const idOf = (value: unknown): string | undefined => (typeof value === 'string' || typeof value === 'number' ? String(value) : undefined);

function connectionOf(connections: readonly Connection[], userId: string): Connection | undefined {
  return connections.find((c) => sameId(c.user_id, userId));
}

function asPerson(record: { user_id?: unknown } & Omit<Partial<MemberPerson>, 'user_id'>, userId: string): MemberPerson {
  return { ...record, user_id: userId };
}

function rowFor(record: MemberEntry, context: MemberContext, owner: boolean): MemberRow | undefined {
  const userId = idOf(record.user_id);
  if (userId === undefined) return undefined;
  const self = sameId(userId, context.ownUserId);
  const connection = self ? undefined : connectionOf(context.connections, userId);
  const pending = !owner && record.pending === true;
  let person: MemberPerson;
  if (self && context.ownProfile) person = asPerson(context.ownProfile, userId);
  else if (connection) person = asPerson(connection, userId);
  else person = asPerson(record, userId);
  return { userId, person, owner, self, connection, pending };
}

/**
 * The owner first (their own record when the user owns it, else the connection, else `primary_user`),
 * then everybody else by last name. In a read-only group only the owner shows to the other members.
 */
export function displayedMembers(workspace: Workspace, entries: readonly MemberEntry[] | undefined, context: MemberContext): MemberRow[] {
  const ownerId = idOf(workspace.primary_user?.user_id);
  const ownerOnly = Boolean(workspace.read_only) && !sameId(ownerId, context.ownUserId);
  const rows: MemberRow[] = [];
  if (ownerId !== undefined) {
    const ownerEntry = entries?.find((e) => sameId(idOf(e.user_id), ownerId));
    const ownerRow = rowFor({ ...ownerEntry, ...workspace.primary_user, user_id: ownerId }, context, true);
    if (ownerRow) rows.push(ownerRow);
  }
  if (ownerOnly) return rows;
  const seen = new Set(rows.map((r) => r.userId));
  const others: MemberRow[] = [];
  for (const entry of entries ?? []) {
    const row = rowFor(entry, context, false);
    if (!row || seen.has(row.userId)) continue;
    seen.add(row.userId);
    others.push(row);
  }
  others.sort((a, b) => compareByLastName(a.person as Connection, b.person as Connection));
  return [...rows, ...others];
}

/** The requests awaiting the owner, in the member list's order. */
export function pendingEntries(entries: readonly MemberEntry[] | undefined): MemberEntry[] {
  return (entries ?? []).filter((e) => e.pending === true);
}

export type ConnectButton = { shown: false } | { shown: true; label: 'Connect' | 'Pending'; disabled: boolean };

/** "Connect" for somebody the user is not connected to, or whose membership still waits; "Pending" while asked. */
export function connectButton(row: MemberRow, invitationPending: boolean): ConnectButton {
  if (row.self || (row.connection && !row.pending)) return { shown: false };
  const waiting = invitationPending || row.pending;
  return { shown: true, label: waiting ? 'Pending' : 'Connect', disabled: waiting };
}

/** Blue for the user and connections, orange for everybody else. */
export function ringColor(row: MemberRow): 'blue' | 'orange' {
  return row.self || row.connection ? 'blue' : 'orange';
}

/** A pending membership has no profile to open yet. */
export function opensProfile(row: MemberRow): boolean {
  return !row.pending;
}

/**
 * The connections "Add Members" offers: not members (or requested) already, no support account, the
 * search text a case-insensitive part of the first or last name; sorted by last name.
 */
export function pickerCandidates(
  connections: readonly Connection[],
  members: readonly MemberEntry[] | undefined,
  search: string,
  ownUserId: string | undefined,
): Connection[] {
  const taken = new Set((members ?? []).map((m) => idOf(m.user_id)).filter((id): id is string => id !== undefined));
  const term = search.trim().toLowerCase();
  const text = (value: unknown) => (typeof value === 'string' ? value.toLowerCase() : '');
  return connections
    .filter((c) => !sameId(c.user_id, ownUserId) && !taken.has(String(c.user_id)) && !isSupportAccount(c))
    .filter((c) => !term || text(c.first_name).includes(term) || text(c.last_name).includes(term))
    .sort(compareByLastName);
}

/** A requesting member's number in national form (the US when it names no country); "N/A" without one. */
export function requestNumberText(mobile: unknown): string {
  if (typeof mobile !== 'string' || !mobile.trim()) return 'N/A';
  return parsePhoneNumberFromString(mobile, 'US')?.formatNational() ?? mobile;
}
