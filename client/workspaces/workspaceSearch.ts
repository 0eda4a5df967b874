// The local search of the conversation list: matching names, files and messages of the open tab.
import { isSupportAccount } from '../identity/api/myUserProfileQuery';
import { displayName, isActiveTerm, isNotesToSelf, isOwnedBy, nameMatches } from './workspaceList';
import type { Message, MessageAttachment, Workspace } from './workspaceRecords';

const HIGHLIGHT_CONTEXT = 20;

/** A workspace of the tab with its cached messages. */
export interface SearchCandidate {
  workspace: Workspace;
  messages: readonly Message[];
}

export interface MessageResult {
  workspace: Workspace;
  message: Message;
}

export interface FileResult extends MessageResult {
  file: MessageAttachment;
}

export interface WorkspaceSearchResult {
  names: Workspace[];
  files: FileResult[];
  messages: MessageResult[];
}

function sentDate(message: Message): string {
  return message.date_sent ?? message.date_delivered ?? '';
}

function newestFirst(a: MessageResult, b: MessageResult): number {
  const x = sentDate(a.message);
  const y = sentDate(b.message);
  return x < y ? 1 : x > y ? -1 : 0;
}

function contains(text: string | undefined, needle: string): boolean {
  return (text ?? '').trim().toLowerCase().includes(needle);
}

/** Null while the term is too short to search. System messages are never results. */
export function searchConversations(
  candidates: readonly SearchCandidate[],
  tab: number,
  term: string,
  ownUserId: string | undefined,
): WorkspaceSearchResult | null {
  if (!isActiveTerm(term)) return null;
  const needle = term.toLowerCase();
  const result: WorkspaceSearchResult = { names: [], files: [], messages: [] };
  for (const { workspace, messages } of candidates) {
    if (nameMatches(workspace, tab, term, ownUserId)) result.names.push(workspace);
    for (const message of messages) {
      if (message.system_generated) continue;
      if (contains(message.content, needle)) result.messages.push({ workspace, message });
      for (const file of message.attachments ?? []) {
        if (contains(file.name, needle)) result.files.push({ workspace, message, file });
      }
    }
  }
  result.files.sort(newestFirst);
  result.messages.sort(newestFirst);
  return result;
}

/** "{sender} in {name}" in the user's own direct conversations, "{sender} to {name}" elsewhere. */
export function messageResultTitle({ workspace, message }: MessageResult, ownUserId: string | undefined): string {
  const own = Boolean(workspace.is_direct) && isOwnedBy(workspace, ownUserId);
  return `${message.sent_by?.first_name ?? ''} ${own ? 'in' : 'to'} ${displayName(workspace, ownUserId)}`;
}

export interface Highlight {
  before: string;
  match: string;
  after: string;
}

/** The first match of the term with up to 20 characters around it ("..." where text was cut). */
export function highlightMatch(content: string, term: string): Highlight {
  const text = content.trim();
  const at = term ? text.toLowerCase().indexOf(term.toLowerCase()) : -1;
  if (at < 0) return { before: text, match: '', after: '' };
  const end = at + term.length;
  const start = Math.max(0, at - HIGHLIGHT_CONTEXT);
  const stop = Math.min(text.length, end + HIGHLIGHT_CONTEXT);
  return {
    before: `${start > 0 ? '...' : ''}${text.slice(start, at)}`,
    match: text.slice(at, end),
    after: `${text.slice(end, stop)}${stop < text.length ? '...' : ''}`,
  };
}

/** Support accounts' conversations, the one with oneself and hidden ones are not searched. */
export function isSearchable(workspace: Workspace, ownUserId: string | undefined): boolean {
  if (isSupportAccount(workspace.primary_user)) return false;
  if (!workspace.is_direct) return true;
  return !isNotesToSelf(workspace, ownUserId) && !workspace.hidden;
}

/** The search box is usable when the tab has a searchable conversation, or a term to clear. */
export function searchBoxEnabled(tabRows: readonly Workspace[], term: string, ownUserId: string | undefined): boolean {
  return term !== '' || tabRows.some((w) => isSearchable(w, ownUserId));
}
