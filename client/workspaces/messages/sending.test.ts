import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { registerWorkspaceOperations } from '../api/registerWorkspaceOperations';
import { workspaceService } from '../api/workspaceService';
import { edgeDebounce } from '../edgeDebounce';
import { workspaceHubHandlers } from '../realtime/workspaceHubEvents';
import type { Message, Workspace, WorkspaceMessages } from '../workspaceRecords';
import { deleteMessage } from './messageCache';
import { createMessageSender, resendMessage, SEND_DEBOUNCE_MS, sendMessage } from './sending';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));

const me = { user_id: 'u1', first_name: 'Ada', last_name: 'Byron', mobile_number: '' };
const older: Message = { message_id: 'm1', workspace_id: 'w1', content: 'older', date_sent: '2026-12-01T10:00:00.000Z', date_delivered: '2026-12-01T10:00:00Z' };

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function startClient(): QueryClient {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  registerWorkspaceOperations(client);
  client.setQueryData(queryKeys.getMyUserProfile(), me);
  client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [{ workspace_id: 'w1', name: 'Team', last_message: { message_id: 'm1' } }]);
  return client;
}

const messagesOf = (client: QueryClient) => client.getQueryData<WorkspaceMessages>(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }))?.messages ?? [];

beforeEach(() => {
  localStorage.clear();
  useAppStore.setState({ workspaceMessages: { w1: 'hello' }, forceMessageScroll: false });
});
afterEach(() => localStorage.clear());

describe('sending', () => {
  it('shows a copy at once; the confirmation replaces it in place, also after the hub event for it', async () => {
    const client = startClient();
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    const answer = deferred<Message>();
    const post = vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockReturnValue(answer.promise);

    const sending = sendMessage(client, 'w1', { text: 'hello' });
    const [copy] = messagesOf(client);
    expect(copy).toMatchObject({ content: 'hello', sent_by: { user_id: 'u1' } });
    expect(useAppStore.getState().forceMessageScroll).toBe(true);
    await vi.waitFor(() => expect(post).toHaveBeenCalledTimes(1));
    expect(recorded).toHaveBeenCalledWith('Workspace Message Sent', 'workspace_id: w1, message_length: 5, attachments: 0');
    const request = post.mock.calls[0][1];
    expect(request).toMatchObject({ content: 'hello', date_sent: copy.date_sent, optimistic_message_id: copy.message_id });

    // Someone else's message lands meanwhile, then the echo of ours, then the answer.
    const theirs: Message = { message_id: 'm3', workspace_id: 'w1', content: 'theirs', date_sent: '2099-01-01T00:00:00.000Z', sent_by: { user_id: 'u2' } };
    const confirmed: Message = { message_id: 'm2', workspace_id: 'w1', content: 'hello', optimistic_message_id: copy.message_id, date_sent: '2026-12-04T09:00:09.000Z', sent_by: { user_id: 'u1' } };
    const hub = workspaceHubHandlers(client);
    hub['new-workspace-message']?.(theirs);
    hub['new-workspace-message']?.(confirmed);
    answer.resolve(confirmed);
    await sending;

    expect(messagesOf(client).map((m) => m.message_id)).toEqual(['m3', 'm2', 'm1']);
    expect(messagesOf(client)[1].date_sent).toBe(copy.date_sent);
    expect(localStorage.getItem('pending-messages:u1')).toBeNull();
  });

  it('a failed send is flagged, survives a restart flagged, and a resend replaces it', async () => {
    const first = startClient();
    first.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockRejectedValueOnce(new Error('offline'));
    await sendMessage(first, 'w1', { text: 'hello' });
    const [failed] = messagesOf(first);
    expect(failed.flag).toBe('not-delivered');

    // After a restart the loaded list lacks it; it is put back flagged, with its text.
    const second = startClient();
    vi.spyOn(workspaceService, 'getAllMessagesForWorkspace').mockResolvedValue({ messages: [older] });
    await second.fetchQuery({ queryKey: queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }) });
    await vi.waitFor(() => expect(messagesOf(second).map((m) => m.message_id)).toEqual([failed.message_id, 'm1']));
    const restored = messagesOf(second)[0];
    expect(restored).toMatchObject({ content: 'hello', flag: 'not-delivered', date_sent: failed.date_sent });

    const confirmed: Message = { message_id: 'm2', workspace_id: 'w1', content: 'hello', optimistic_message_id: failed.message_id, date_sent: failed.date_sent };
    const post = vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockResolvedValue(confirmed);
    await resendMessage(second, restored);
    expect(post.mock.calls[0][1]).toMatchObject({ optimistic_message_id: failed.message_id, date_sent: failed.date_sent });
    expect(messagesOf(second).map((m) => [m.message_id, m.flag])).toEqual([['m2', undefined], ['m1', undefined]]);
    expect(localStorage.getItem('pending-messages:u1')).toBeNull();
  });

  it('a kept message the loaded list holds as delivered is forgotten, not put back', async () => {
    const first = startClient();
    first.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockRejectedValueOnce(new Error('answer lost'));
    await sendMessage(first, 'w1', { text: 'hello' });
    const [failed] = messagesOf(first);

    const second = startClient();
    const delivered: Message = { message_id: 'm2', workspace_id: 'w1', optimistic_message_id: failed.message_id, date_sent: failed.date_sent };
    second.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [delivered, older], workspaceId: 'w1' });
    await vi.waitFor(() => expect(localStorage.getItem('pending-messages:u1')).toBeNull());
    expect(messagesOf(second).map((m) => m.message_id)).toEqual(['m2', 'm1']);
  });

  it('messages loaded before the own profile get their unsent ones once the profile arrives', async () => {
    const first = startClient();
    first.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockRejectedValueOnce(new Error('offline'));
    await sendMessage(first, 'w1', { text: 'hello' });

    const second = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
    registerWorkspaceOperations(second);
    second.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    expect(messagesOf(second)).toHaveLength(1);
    second.setQueryData(queryKeys.getMyUserProfile(), me);
    await vi.waitFor(() => expect(messagesOf(second).map((m) => [m.content, m.flag])).toEqual([['hello', 'not-delivered'], ['older', undefined]]));
  });

  it('deleting the newest message makes the next newest the summary', () => {
    const client = startClient();
    const newest: Message = { ...older, message_id: 'm2', content: 'newest', date_sent: '2026-12-02T10:00:00.000Z' };
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [newest, older], workspaceId: 'w1' });
    client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [{ workspace_id: 'w1', last_message: { message_id: 'm2', content: 'newest' } }]);
    deleteMessage(client, { message_id: 'm2', workspace_id: 'w1' });
    expect(client.getQueryData<Workspace[]>(queryKeys.getWorkspaces())?.[0].last_message).toEqual({
      attachment_count: 0,
      content: 'older',
      date_delivered: older.date_delivered,
      message_id: 'm1',
    });
  });
});

describe('the send debounce', () => {
  afterEach(() => vi.useRealTimers());

  it('each press empties the composer at once; a quick press sends its own text later and keeps what is typed meanwhile', async () => {
    vi.useFakeTimers();
    const client = startClient();
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    const post = vi
      .spyOn(workspaceService, 'sendWorkspaceMessage')
      .mockImplementation((workspaceId, { content, date_sent }) =>
        Promise.resolve({ content, date_sent, message_id: `s-${content}`, workspace_id: workspaceId }),
      );
    const posted = () => post.mock.calls.map(([, request]) => request.content);
    const composer = () => useAppStore.getState().workspaceMessages.w1;
    const type = (text: string) => useAppStore.getState().setWorkspaceMessages({ ...useAppStore.getState().workspaceMessages, w1: text });
    const sender = createMessageSender(client, 'w1');

    type('first');
    sender.send({ text: 'first' });
    expect(composer()).toBeUndefined();
    await vi.advanceTimersByTimeAsync(300);
    expect(posted()).toEqual(['first']);

    type('second');
    sender.send({ text: 'second' });
    expect(composer()).toBeUndefined();
    type('third');
    sender.send({ text: 'third' });
    type('still typing');
    await vi.advanceTimersByTimeAsync(SEND_DEBOUNCE_MS - 1);
    expect(posted()).toEqual(['first']);
    await vi.advanceTimersByTimeAsync(1);
    expect(posted()).toEqual(['first', 'second', 'third']);
    expect(composer()).toBe('still typing');
    expect(messagesOf(client).map((m) => m.content)).toEqual(['third', 'second', 'first', 'older']);

    // An empty composer sends nothing and does not hold back the next press.
    sender.send({ text: '' });
    await vi.advanceTimersByTimeAsync(SEND_DEBOUNCE_MS + 1);
    sender.send({ text: 'still typing' });
    await vi.advanceTimersByTimeAsync(0);
    expect(posted()).toEqual(['first', 'second', 'third', 'still typing']);
    expect(composer()).toBeUndefined();
  });

  it('acts on the first press at once and on quick further presses once, 1000 ms after the last', () => {
    vi.useFakeTimers();
    const sent: string[] = [];
    const send = edgeDebounce((text: string) => sent.push(text), SEND_DEBOUNCE_MS);
    send('a');
    expect(sent).toEqual(['a']);
    vi.advanceTimersByTime(600);
    send('b');
    vi.advanceTimersByTime(600);
    send('c');
    vi.advanceTimersByTime(999);
    expect(sent).toEqual(['a']);
    vi.advanceTimersByTime(1);
    expect(sent).toEqual(['a', 'c']);
    // A press more than 1000 ms after the previous one acts at once again.
    vi.advanceTimersByTime(1);
    send('d');
    expect(sent).toEqual(['a', 'c', 'd']);
    send('e');
    send.cancel();
    vi.advanceTimersByTime(5000);
    expect(sent).toEqual(['a', 'c', 'd']);
  });
});
