// Conversations as the client keeps them. Every field may be missing on the wire; ids are compared
// as strings because events and routes carry them as text.
import type { FileStatusRecord, UserSummary } from '../vault/vaultRecords';

export interface WorkspaceUser extends UserSummary {
  role_id?: string | number;
  [field: string]: unknown;
}

export interface WorkspaceStatus {
  status_id?: number;
  /** "Removed" marks an archived group. */
  description?: string;
}

export interface LastMessageSummary {
  message_id?: string;
  content?: string;
  attachment_count?: number;
  date_delivered?: string;
  date_last_updated?: string | null;
}

export interface Workspace {
  workspace_id: string;
  name?: string;
  is_direct?: boolean;
  read_only?: boolean;
  hidden?: boolean;
  status?: WorkspaceStatus;
  primary_user?: WorkspaceUser;
  /** May arrive as a numeric string: always read through `Number(...)`. */
  member_count?: number | string;
  avatar_info?: WorkspaceUser;
  has_avatar?: boolean;
  last_message?: LastMessageSummary | null;
  last_reaction_date?: string | null;
  bookmark?: { message_id?: string } | null;
  connection_id?: string;
  invitation_id?: string | number | null;
  date_created?: string;
  /** Client only: whom the user's pending conversation invites, named by the sent invitation. */
  invitee_name?: string;
}

/** A file, note or password carried by a message. */
export interface MessageAttachment {
  file_id?: string;
  note_id?: string;
  password_id?: string;
  name?: string;
  content_type?: string;
  type?: string;
  size?: number;
  status?: FileStatusRecord;
  storage_key?: string;
  has_thumbnail?: boolean;
  uploaded_by?: UserSummary;
  description?: string;
  correlation_id?: string;
  [field: string]: unknown;
}

export const REACTION_TYPES = ['love', 'like', 'dislike', 'funny', 'wow', 'sad'] as const;
export type ReactionType = (typeof REACTION_TYPES)[number];

export const REACTION_EMOJI: Record<ReactionType, string> = {
  love: '\u2764\uFE0F',
  like: '\u{1F44D}',
  dislike: '\u{1F44E}',
  funny: '\u{1F602}',
  wow: '\u{1F62E}',
  sad: '\u{1F622}',
};

export interface Message {
  message_id: string;
  optimistic_message_id?: string;
  workspace_id?: string;
  content?: string;
  date_sent?: string;
  date_delivered?: string;
  date_last_updated?: string | null;
  date_removed?: string;
  sent_by?: WorkspaceUser;
  attachments?: MessageAttachment[];
  reaction_totals?: Partial<Record<string, number>>;
  my_reaction?: { type?: string; date?: string } | null;
  system_generated?: boolean;
  /** Client only: "not-delivered" when sending failed. */
  flag?: string;
}

/** Query "getWorkspaceMessages" {workspaceId}: newest first. */
export interface WorkspaceMessages {
  messages: Message[];
  workspaceId: string;
  [field: string]: unknown;
}

/** The shape of "workspace-message-updated" and of a local edit. */
export interface MessageEdit {
  workspace_id: string;
  message_id: string;
  content?: string;
  date_last_updated?: string | null;
  attachments?: MessageAttachment[];
  removed_attachment_ids?: string[];
  removed_note_attachment_ids?: string[];
  removed_password_attachment_ids?: string[];
}

/** Local reaction changes and the three reaction events. */
export interface ReactionRecord {
  date?: string;
  message_id: string;
  workspace_id: string;
  type?: string;
  from_type?: string;
  to_type?: string;
  user?: UserSummary;
  message_owner_id?: string;
  workspace_name?: string;
}

/** An element of "getMessageReactions". */
export interface ReactionListEntry {
  date?: string;
  type?: string;
  user?: UserSummary;
}

/** An element of the unread, new-reaction and pending-request lists. */
export interface ActivityElement {
  workspace_id?: string;
  user_id?: string;
  [field: string]: unknown;
}

export interface LinkPreview {
  title?: string;
  image?: { url?: string; logo?: string };
  [field: string]: unknown;
}

/** An id as it arrives in an event or a route (text or number), as text; anything else is no id. */
export function idText(value: unknown): string | undefined {
  return typeof value === 'string' || typeof value === 'number' ? String(value) : undefined;
}
