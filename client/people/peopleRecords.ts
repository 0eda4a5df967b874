// Connections and invitations as the client keeps them. Every field may be missing on the wire; ids
// are compared as text, invitation ids by numeric value (events carry them as text or number).

export interface Connection {
  connection_id: number | string;
  user_id: string;
  first_name?: string | null;
  last_name?: string | null;
  company_name?: string | null;
  mobile_number?: string | null;
  has_profile_photo?: boolean | null;
  role_id?: number | string | null;
  date_created?: string | null;
  [field: string]: unknown;
}

/** The other party of an invitation. */
export interface InvitationUser {
  user_id?: string | null;
  first_name?: string | null;
  last_name?: string | null;
  mobile_number?: string | null;
  has_profile_photo?: boolean | null;
  company_name?: string | null;
  company?: string | null;
  [field: string]: unknown;
}

export interface Invitation {
  invitation_id: number | string;
  user?: InvitationUser | null;
  mobile_number?: string | null;
  to_user_id?: string | null;
  from_user_id?: string | null;
  from_user?: { first_name?: string | null; last_name?: string | null } | null;
  to_user?: { first_name?: string | null; last_name?: string | null } | null;
  /** Client only: set once a received invitation was accepted in the dialog. */
  connection_id?: number | string | null;
  [field: string]: unknown;
}

/** "getInvitations". */
export interface InvitationList {
  sent: Invitation[];
  received: Invitation[];
}

export type InvitationKind = 'sent' | 'received';

/** Invitation ids compare by numeric value; anything that is not a number matches nothing. */
export function sameInvitation(a: unknown, b: unknown): boolean {
  if ((typeof a !== 'string' && typeof a !== 'number') || (typeof b !== 'string' && typeof b !== 'number')) return false;
  if (typeof a === 'string' && a.trim() === '') return false;
  if (typeof b === 'string' && b.trim() === '') return false;
  const x = Number(a);
  const y = Number(b);
  return Number.isFinite(x) && x === y;
}

/** Any answer that is not a list of records reads as an empty list. */
export function connectionList(body: unknown): Connection[] {
  return Array.isArray(body) ? body.filter((c): c is Connection => !!c && typeof c === 'object' && 'connection_id' in c) : [];
}

function invitations(value: unknown): Invitation[] {
  return Array.isArray(value) ? value.filter((i): i is Invitation => !!i && typeof i === 'object' && 'invitation_id' in i) : [];
}

export function invitationList(body: unknown): InvitationList {
  const record = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  return { sent: invitations(record.sent), received: invitations(record.received) };
}
