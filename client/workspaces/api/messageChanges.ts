// What live events may have missed while the hub was down: edits, deletions, reactions and new
// messages of every workspace, fetched in one call since the previous pull and merged into the
// conversations that are cached. Conversations not cached load in full when first opened.
import type { QueryClient } from '@tanstack/react-query';
import dayjs from 'dayjs';
import { queryKeys } from '../../core/state/queryKeys';
import { cachedMessages, mergeMessagesDelta } from '../messages/messageCache';
import { lastMessageSummary } from '../messages/messageRules';
import { findWorkspace, setLastMessage } from '../workspaceListCache';
import type { Message } from '../workspaceRecords';
import { workspaceService, type WorkspaceService } from './workspaceService';

// The first pull starts from the first list load, on the client's clock: a day earlier, as the
// per-workspace delta does, so that a skewed clock loses nothing. Later pulls start from the
// service's own `pulled_at`.
const FIRST_PULL_OVERLAP_MS = 24 * 60 * 60 * 1000;

function pulledAt(client: QueryClient): string | undefined {
  return client.getQueryData<string>(queryKeys.getWorkspaceMessageChanges());
}

/** Called when a list load that brought messages has succeeded; only the first one counts. */
export function rememberListLoad(client: QueryClient, requestedAt: number): void {
  if (pulledAt(client) === undefined) {
    client.setQueryData(queryKeys.getWorkspaceMessageChanges(), dayjs(requestedAt - FIRST_PULL_OVERLAP_MS).format());
  }
}

function byWorkspace(messages: Message[]): Map<string, Message[]> {
  const groups = new Map<string, Message[]>();
  for (const message of messages) {
    if (message.workspace_id === undefined || message.workspace_id === null) continue;
    const id = String(message.workspace_id);
    groups.set(id, [...(groups.get(id) ?? []), message]);
  }
  return groups;
}

/** The list row follows the newest message left after the merge. */
function followNewest(client: QueryClient, workspaceId: string): void {
  const newest = cachedMessages(client, workspaceId)?.messages[0];
  if (newest && findWorkspace(client, workspaceId)) setLastMessage(client, workspaceId, lastMessageSummary(newest));
}

async function pullOnce(client: QueryClient, service: WorkspaceService): Promise<void> {
  const since = pulledAt(client);
  if (since === undefined) return; // Nothing loaded yet: the first load brings everything.
  const changes = await service.getWorkspaceMessageChanges(since);
  for (const [workspaceId, messages] of byWorkspace(changes.messages)) {
    if (!cachedMessages(client, workspaceId)) continue;
    mergeMessagesDelta(client, workspaceId, messages);
    followNewest(client, workspaceId);
  }
  if (changes.pulled_at !== undefined) client.setQueryData(queryKeys.getWorkspaceMessageChanges(), changes.pulled_at);
}

interface PullState {
  running: Promise<void>;
  again: boolean;
}

const pulls = new WeakMap<QueryClient, PullState>();

/**
 * One pull at a time. A pull asked for while one runs is made again after it, from the time that
 * one answers with: the hub may have dropped once more after that answer was computed. A failed
 * pull keeps its starting time for the next one.
 */
export function pullMessageChanges(client: QueryClient, service: WorkspaceService = workspaceService): Promise<void> {
  const current = pulls.get(client);
  if (current) {
    current.again = true;
    return current.running;
  }
  const state: PullState = { running: Promise.resolve(), again: false };
  state.running = (async () => {
    try {
      do {
        state.again = false;
        await pullOnce(client, service).catch(() => undefined);
      } while (state.again);
    } finally {
      pulls.delete(client);
    }
  })();
  pulls.set(client, state);
  return state.running;
}
