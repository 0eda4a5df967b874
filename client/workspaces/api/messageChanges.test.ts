import { QueryClient } from '@tanstack/react-query';
import axios from 'axios';
import dayjs from 'dayjs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { fakeAdapter } from '../../test/fakeAdapter';
import type { Message, Workspace, WorkspaceMessages } from '../workspaceRecords';
import { pullMessageChanges, rememberListLoad } from './messageChanges';
import { registerWorkspaceOperations } from './registerWorkspaceOperations';
import { WorkspaceService, workspaceService, type MessageChanges } from './workspaceService';

const sent = (id: string, content: string, minute: number, extra: Partial<Message> = {}): Message => ({
  message_id: id,
  workspace_id: 'w1',
  content,
  date_sent: `2026-12-01T10:${String(minute).padStart(2, '0')}:00.000Z`,
  date_delivered: `2026-12-01T10:${String(minute).padStart(2, '0')}:00Z`,
  ...extra,
});

function setUp() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  registerWorkspaceOperations(client);
  client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [
    { workspace_id: 'w1', name: 'Family', last_message: { message_id: 'm3', content: 'third' } },
    { workspace_id: 'w2', name: 'Not opened yet' },
  ]);
  client.setQueryData<WorkspaceMessages>(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), {
    workspaceId: 'w1',
    messages: [sent('m3', 'third', 3), sent('m2', 'second', 2), sent('m1', 'first', 1)],
  });
  return client;
}

const messagesOf = (client: QueryClient, workspaceId: string) =>
  client.getQueryData<WorkspaceMessages>(queryKeys.getWorkspaceMessages({ workspaceId }))?.messages;

function answering(...answers: (MessageChanges | Error)[]) {
  const pull = vi.spyOn(workspaceService, 'getWorkspaceMessageChanges');
  for (const answer of answers) {
    if (answer instanceof Error) pull.mockRejectedValueOnce(answer);
    else pull.mockResolvedValueOnce(answer);
  }
  return pull;
}

afterEach(() => vi.restoreAllMocks());

describe('pulling what the hub missed', () => {
  it('asks nothing before a list load, then starts a day before the first one', async () => {
    const client = setUp();
    const pull = answering({ messages: [], pulled_at: '2026-12-01T11:00:00.000Z' });
    await pullMessageChanges(client);
    expect(pull).not.toHaveBeenCalled();

    const loadedAt = Date.parse('2026-12-01T10:30:00Z');
    rememberListLoad(client, loadedAt);
    rememberListLoad(client, loadedAt + 60_000);
    await pullMessageChanges(client);
    expect(pull).toHaveBeenCalledWith(dayjs(loadedAt - 86_400_000).format());
  });

  it('applies edits, deletions and reactions to cached conversations; an uncached one stays uncached', async () => {
    const client = setUp();
    rememberListLoad(client, Date.now());
    const pull = answering(
      {
        messages: [
          sent('m2', 'second, edited', 2, { date_last_updated: '2026-12-01T10:20:00Z' }),
          sent('m1', 'first', 1, { reaction_totals: { love: 1 } }),
          sent('m3', '', 3, { date_removed: '2026-12-01T10:21:00Z' }),
          sent('m9', 'elsewhere', 4, { workspace_id: 'w2' }),
        ],
        pulled_at: '2026-12-01T10:22:00.000Z',
      },
      { messages: [], pulled_at: '2026-12-01T10:40:00.000Z' },
    );
    await pullMessageChanges(client);

    expect(messagesOf(client, 'w1')?.map((m) => [m.message_id, m.content, m.reaction_totals])).toEqual([
      ['m2', 'second, edited', undefined],
      ['m1', 'first', { love: 1 }],
    ]);
    expect(messagesOf(client, 'w2')).toBeUndefined();
    // The deleted message was the row's newest: the next newest takes its place.
    expect(client.getQueryData<Workspace[]>(queryKeys.getWorkspaces())?.[0]?.last_message).toMatchObject({ message_id: 'm2', content: 'second, edited' });

    // The next pull starts from the service's own time of the answer.
    await pullMessageChanges(client);
    expect(pull).toHaveBeenLastCalledWith('2026-12-01T10:22:00.000Z');
  });

  it('a failed pull keeps its starting time for the next one', async () => {
    const client = setUp();
    client.setQueryData(queryKeys.getWorkspaceMessageChanges(), '2026-12-01T10:00:00.000Z');
    const pull = answering(new Error('offline'), { messages: [], pulled_at: '2026-12-01T10:05:00.000Z' });
    await pullMessageChanges(client);
    await pullMessageChanges(client);
    expect(pull.mock.calls.map(([since]) => since)).toEqual(['2026-12-01T10:00:00.000Z', '2026-12-01T10:00:00.000Z']);
  });

  it('runs one pull at a time; pulls asked for meanwhile make one more, from the answer of the running one', async () => {
    const client = setUp();
    client.setQueryData(queryKeys.getWorkspaceMessageChanges(), '2026-12-01T10:00:00.000Z');
    let answer!: (changes: MessageChanges) => void;
    const pull = vi
      .spyOn(workspaceService, 'getWorkspaceMessageChanges')
      .mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
      .mockResolvedValueOnce({ messages: [sent('m2', 'edited later', 2)], pulled_at: '2026-12-01T10:09:00.000Z' });
    const first = pullMessageChanges(client);
    const second = pullMessageChanges(client);
    const third = pullMessageChanges(client);
    answer({ messages: [], pulled_at: '2026-12-01T10:08:00.000Z' });
    await Promise.all([first, second, third]);
    expect(pull.mock.calls.map(([since]) => since)).toEqual(['2026-12-01T10:00:00.000Z', '2026-12-01T10:08:00.000Z']);
    expect(messagesOf(client, 'w1')?.find((m) => m.message_id === 'm2')?.content).toBe('edited later');
  });
});

it('the service call asks for changes since the time, encoded, and reads the answer', async () => {
  const { adapter, seen } = fakeAdapter(() => ({
    status: 200,
    data: { messages: [{ message_id: '5', workspace_id: '2' }], pulled_at: '2026-12-01T10:00:00.123Z' },
  }));
  const service = new WorkspaceService('http://ws.test', axios.create({ adapter }));
  const changes = await service.getWorkspaceMessageChanges('2026-12-01T09:00:00+01:00');
  expect(seen[0]).toMatchObject({ method: 'GET', url: 'http://ws.test/workspaces/message-changes?last_pulled_at=2026-12-01T09%3A00%3A00%2B01%3A00' });
  expect(changes).toEqual({ messages: [{ message_id: '5', workspace_id: '2' }], pulled_at: '2026-12-01T10:00:00.123Z' });
});
