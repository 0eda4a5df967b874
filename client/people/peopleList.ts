// The People list: which connections and invitations show, in which order and sections, and what
// the search box matches.
import { isSupportAccount } from '../identity/api/myUserProfileQuery';
import { formatInternational } from '../identity/phoneNumber/phoneNumbers';
import { fullName } from '../identity/profile/profileDetails';
import { isPlaceholderName } from './contactName';
import type { Connection, Invitation, InvitationKind, InvitationList } from './peopleRecords';

export const SECTION_TITLES = {
  received: 'Connection Requests',
  connections: 'Connections',
  sent: 'Requested Connections',
} as const;

export type PeopleRow =
  | { kind: 'header'; title: string }
  | { kind: 'connection'; connection: Connection }
  | { kind: InvitationKind; invitation: Invitation };

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** The connections shown: the own record, when the service lists it, is left out. */
export function visibleConnections(connections: readonly Connection[], ownUserId: string | undefined): Connection[] {
  return ownUserId === undefined ? [...connections] : connections.filter((c) => String(c.user_id) !== ownUserId);
}

// The run time's locale order, as `localeCompare` gives it, at a fraction of its cost per comparison.
const collator = new Intl.Collator();

/** By last name (locale order); those with a last name come before those without, which tie. */
export function compareByLastName(a: Connection, b: Connection): number {
  const x = text(a.last_name);
  const y = text(b.last_name);
  if (x && y) return collator.compare(x, y);
  if (x) return -1;
  if (y) return 1;
  return 0;
}

function nameMatches(person: { first_name?: unknown; last_name?: unknown }, term: string): boolean {
  const first = text(person.first_name).toLowerCase();
  const last = text(person.last_name).toLowerCase();
  return first.includes(term) || last.includes(term) || `${first} ${last}`.includes(term);
}

/** `term` is the box's text lowercased. */
export function connectionMatches(connection: Connection, term: string): boolean {
  return nameMatches(connection, term);
}

/** On the other party's names or number; a number-only invitation has it on the invitation itself. */
export function invitationMatches(invitation: Invitation, term: string): boolean {
  const user = invitation.user ?? {};
  const number = text(user.mobile_number) || text(invitation.mobile_number);
  return nameMatches(user, term) || number.includes(term);
}

/** The box is usable once someone other than the support account is connected. */
export function searchEnabled(connections: readonly Connection[]): boolean {
  return connections.some((c) => !isSupportAccount(c));
}

/** The rows of the list: each section with its header, only when it has rows. */
export function peopleRows(connections: readonly Connection[], invitations: InvitationList, searchTerm: string): PeopleRow[] {
  const term = searchTerm.toLowerCase();
  const received = term ? invitations.received.filter((i) => invitationMatches(i, term)) : invitations.received;
  const sent = term ? invitations.sent.filter((i) => invitationMatches(i, term)) : invitations.sent;
  const shown = (term ? connections.filter((c) => connectionMatches(c, term)) : [...connections]).sort(compareByLastName);
  const rows: PeopleRow[] = [];
  if (received.length) rows.push({ kind: 'header', title: SECTION_TITLES.received }, ...received.map((invitation) => ({ kind: 'received' as const, invitation })));
  if (shown.length) rows.push({ kind: 'header', title: SECTION_TITLES.connections }, ...shown.map((connection) => ({ kind: 'connection' as const, connection })));
  if (sent.length) rows.push({ kind: 'header', title: SECTION_TITLES.sent }, ...sent.map((invitation) => ({ kind: 'sent' as const, invitation })));
  return rows;
}

/** The invited number, international form: the other party's, else the one the invitation went to. */
export function invitationNumber(invitation: Invitation): string {
  const number = text(invitation.user?.mobile_number) || text(invitation.mobile_number);
  return number ? formatInternational(number) : '';
}

/** The name an invitation shows: the formatted number for the placeholder name. */
export function invitationName(invitation: Invitation): string {
  return isPlaceholderName(invitation.user) ? invitationNumber(invitation) : fullName(invitation.user ?? undefined);
}

export function companyText(person: { company_name?: unknown; company?: unknown } | null | undefined): string {
  const company = text(person?.company_name).trim() || text(person?.company).trim();
  return company || 'N/A';
}

/** Any sent or received invitation naming this user, as its other party or its receiver. */
export function hasPendingInvitation(invitations: InvitationList | undefined, userId: string): boolean {
  if (!invitations) return false;
  return [...invitations.sent, ...invitations.received].some(
    (i) => (i.user?.user_id != null && String(i.user.user_id) === userId) || (i.to_user_id != null && String(i.to_user_id) === userId),
  );
}
