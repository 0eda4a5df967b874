// The pending-items count recomputed after one hub event, with 1,000 conversations (an unread message
// in each) and 500 received invitations cached (goal < 1 ms): the count read from the cache and sent
// (syncBadge), and the whole path of an event that edits a count source (an invitation dropped) until
// the sync has run; next to the sum of the four list lengths on plain arrays, measured in the same run.
import { it } from 'vitest';
import { createQueryClient } from '../../../client/core/state/queryClient';
import { queryKeys } from '../../../client/core/state/queryKeys';
import { syncBadge, watchBadgeSources } from '../../../client/notifications/badge/badgeSync';
import { median, percentile } from '../figures.mjs';

const CONVERSATIONS = 1_000;
const INVITATIONS = 500;
const ROUNDS = 500;

const list = (n: number, make: (i: number) => Record<string, unknown>) => Array.from({ length: n }, (_, i) => make(i));

it('badge recomputed with 1,000 conversations and 500 invitations cached', async () => {
  const client = createQueryClient();
  const unread = list(CONVERSATIONS, (i) => ({ workspace_id: `w${i}`, message_id: `m${i}` }));
  const reactions = list(100, (i) => ({ workspace_id: `w${i}`, message_id: `m${i}` }));
  const requests = list(20, (i) => ({ workspace_id: `w${i}`, user_id: `u${i}` }));
  const received = list(INVITATIONS, (i) => ({ invitation_id: i, from_user_id: `u${i}` }));
  client.setQueryData(queryKeys.getWorkspaces(), list(CONVERSATIONS, (i) => ({ workspace_id: `w${i}`, name: `Group ${i}` })));
  client.setQueryData(queryKeys.getUnreadWorkspaceMessages(), unread);
  client.setQueryData(queryKeys.getNewMessageReactions(), reactions);
  client.setQueryData(queryKeys.getPendingUserRequests(), requests);
  client.setQueryData(queryKeys.getInvitations(), { sent: [], received });
  client.setQueryData(queryKeys.getConnections(), []);

  let sent = -1;
  let synced: () => void = () => undefined;
  const deps = {
    inShell: () => true,
    setHostBadge: () => Promise.resolve(),
    syncNotificationCounts: (count: number) => {
      sent = count;
      synced();
      return Promise.resolve();
    },
  };
  let initialized = false;
  const stop = watchBadgeSources(client, { ...deps, isInitialized: () => initialized, setInitialized: (v) => (initialized = v) });

  const recompute: number[] = [];
  const event: number[] = [];
  const reference: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    let start = performance.now();
    syncBadge(client, deps);
    recompute.push(performance.now() - start);

    // "invitation-removed": the invitation leaves the cached list, and the count follows.
    const done = new Promise<void>((resolve) => (synced = resolve));
    start = performance.now();
    client.setQueryData(queryKeys.getInvitations(), { sent: [], received: received.slice(1) });
    await done;
    event.push(performance.now() - start);
    if (sent !== CONVERSATIONS + 100 + 20 + INVITATIONS - 1) throw new Error(`unexpected count ${sent}`);
    client.setQueryData(queryKeys.getInvitations(), { sent: [], received });
    await new Promise<void>((resolve) => (synced = resolve));

    start = performance.now();
    const sum = unread.length + reactions.length + requests.length + received.length;
    reference.push(performance.now() - start);
    if (sum !== CONVERSATIONS + 100 + 20 + INVITATIONS) throw new Error('unexpected reference sum');
  }
  stop();

  const warm = (values: number[]) => values.slice(ROUNDS / 10);
  const r = median(warm(reference));
  const line = (what: string, values: number[]) => {
    const m = median(warm(values));
    return `${what}: median ${m.toFixed(4)} ms, p99 ${percentile(warm(values), 99).toFixed(4)} ms (goal < 1 ms); ratio ${(m / Math.max(r, 1e-6)).toFixed(0)}x`;
  };
  console.log(
    [
      line('the count read from the cache and sent (syncBadge)', recompute),
      line('an invitation dropped from the cache until its sync ran', event),
      `reference (the sum of four list lengths): median ${r.toFixed(4)} ms`,
    ].join('\n'),
  );
}, 600_000);
