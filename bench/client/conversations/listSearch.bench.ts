// The local search of the conversation list over 1,000 conversations with their cached messages, what
// a submitted term sets off before anything is drawn (goal with the drawing: < 50 ms); next to the
// same search over 10 conversations, measured in the same run.
import { it } from 'vitest';
import { DIRECT_TAB } from '../../../client/workspaces/workspaceList';
import { searchConversations, type SearchCandidate } from '../../../client/workspaces/workspaceSearch';
import { ME, messages, workspace, workspaceId } from './records.mjs';
import { median } from '../figures.mjs';

const MESSAGES_PER_CONVERSATION = 20;
const ROUNDS = 200;

function candidates(count: number): SearchCandidate[] {
  return Array.from({ length: count }, (_, i) => ({
    workspace: workspace(i, { name: `Person${i} Contact${String(i).padStart(4, '0')}` }),
    messages: messages(workspaceId(i), MESSAGES_PER_CONVERSATION),
  }));
}

function timeSearch(list: SearchCandidate[]): number[] {
  const times: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    // One conversation by name, and the messages that hold "Message 1" (every tenth or so).
    const term = round % 2 === 0 ? `Contact${String(round % 10).padStart(4, '0')}` : 'Message 1';
    const start = performance.now();
    const result = searchConversations(list, DIRECT_TAB, term, String(ME.user_id));
    times.push(performance.now() - start);
    if (!result) throw new Error('the term did not search');
  }
  return times.slice(ROUNDS / 10);
}

it('list search over 1,000 conversations', () => {
  const big = median(timeSearch(candidates(1000)));
  const small = median(timeSearch(candidates(10)));
  console.log(
    `search 1,000 conversations of ${MESSAGES_PER_CONVERSATION} messages: median ${big.toFixed(3)} ms; ` +
      `10 conversations: ${small.toFixed(3)} ms; ratio ${(big / small).toFixed(1)}x`,
  );
}, 120_000);
