// `appendMessage` into a conversation of 10,000 cached messages, through the cache operation a hub
// event and a send use, with a screen observing the messages, and its list rule alone (goal < 1 ms);
// next to the least an immutable prepend does (copy the array with the record in front), measured in
// the same run.
import { QueryObserver } from '@tanstack/react-query';
import { it } from 'vitest';
import { createQueryClient } from '../../../client/core/state/queryClient';
import { queryKeys } from '../../../client/core/state/queryKeys';
import { registerWorkspaceOperations } from '../../../client/workspaces/api/registerWorkspaceOperations';
import { appendMessage } from '../../../client/workspaces/messages/messageCache';
import { appendToList } from '../../../client/workspaces/messages/messageRules';
import type { Message, WorkspaceMessages } from '../../../client/workspaces/workspaceRecords';
import { message, messages, workspace, workspaceId } from './records.mjs';
import { median, percentile } from '../figures.mjs';

const MESSAGES = 10_000;
const ROUNDS = 200;

it('appendMessage into 10,000 messages', async () => {
  const id = workspaceId(1);
  const history = messages(id, MESSAGES);
  const client = createQueryClient();
  registerWorkspaceOperations(client);
  client.setQueryData(queryKeys.getWorkspaces(), [workspace(1, { newest: history[0] })]);
  const key = queryKeys.getWorkspaceMessages({ workspaceId: id });
  const reset = () => client.setQueryData<WorkspaceMessages>(key, { messages: history, workspaceId: id });
  reset();
  const observer = new QueryObserver(client, { queryKey: key, enabled: false });
  const unsubscribe = observer.subscribe(() => undefined);

  const arrived: number[] = [];
  const confirmed: number[] = [];
  const rule: number[] = [];
  const reference: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    // A message from someone else: not in the list, which is searched whole before it goes in front.
    const incoming: Message = message(id, MESSAGES + round);
    let start = performance.now();
    appendMessage(client, incoming);
    arrived.push(performance.now() - start);

    // The service's answer to an own send: it takes the place of the optimistic copy in front.
    const optimistic: Message = { ...message(id, MESSAGES + round + 1), message_id: crypto.randomUUID() };
    appendMessage(client, optimistic);
    const answer: Message = { ...optimistic, message_id: `s${round}`, optimistic_message_id: optimistic.message_id };
    start = performance.now();
    appendMessage(client, answer, { filesAreDoneUploading: true });
    confirmed.push(performance.now() - start);

    // The list rule alone, without the query cache around it.
    start = performance.now();
    const merged = appendToList(history, incoming);
    rule.push(performance.now() - start);
    if (merged.length !== MESSAGES + 1) throw new Error('the rule did not add the message');

    start = performance.now();
    const copy = [incoming, ...history];
    reference.push(performance.now() - start);
    if (copy.length !== MESSAGES + 1) throw new Error('unexpected reference copy');
    reset();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  unsubscribe();

  const warm = (values: number[]) => values.slice(ROUNDS / 10);
  const r = median(warm(reference));
  const line = (what: string, values: number[]) => {
    const m = median(warm(values));
    return `${what}: median ${m.toFixed(3)} ms, p99 ${percentile(warm(values), 99).toFixed(3)} ms (goal < 1 ms); ratio ${(m / r).toFixed(1)}x`;
  };
  console.log(
    [
      line(`a new message into ${MESSAGES.toLocaleString('en-US')}`, arrived),
      line('the confirmation of an own optimistic copy', confirmed),
      line('the list rule alone (appendToList) for a new message', rule),
      `reference (copy the array with the record in front): median ${r.toFixed(3)} ms`,
    ].join('\n'),
  );
}, 600_000);
