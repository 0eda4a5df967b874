import 'fake-indexeddb/auto';
import { onlineManager, QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { outbox } from '../../core/state/outbox/appOutbox';
import { createOutbox } from '../../core/state/outbox/outbox';
import { indexedDbStorage } from '../../core/state/outbox/outboxStorage';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { registerWorkspaceOperations } from '../api/registerWorkspaceOperations';
import { workspaceService } from '../api/workspaceService';
import { edgeDebounce } from '../edgeDebounce';
import { workspaceHubHandlers } from '../realtime/workspaceHubEvents';
import type { Message, Workspace, WorkspaceMessages } from '../workspaceRecords';
import { deleteMessage } from './messageCache';
import { createMessageSender, deleteOwnMessage, editMessage, resendMessage, SEND_DEBOUNCE_MS, sendMessage } from './sending';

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

function startClient(box = outbox): QueryClient {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  registerWorkspaceOperations(client, workspaceService, box);
  client.setQueryData(queryKeys.getMyUserProfile(), me);
  client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [{ workspace_id: 'w1', name: 'Team', last_message: { message_id: 'm1' } }]);
  return client;
}

const messagesOf = (client: QueryClient) => client.getQueryData<WorkspaceMessages>(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }))?.messages ?? [];

// Each test its own user, so that no journal of another test is read.
let user = '';
let users = 0;
beforeEach(async () => {
  user = `u${++users}`;
  await outbox.setUser(user);
  onlineManager.setOnline(true);
  useAppStore.setState({ workspaceMessages: { w1: 'hello' }, forceMessageScroll: false });
});
afterEach(async () => {
  onlineManager.setOnline(true);
  vi.restoreAllMocks();
  await outbox.setUser(null);
});

describe('sending', () => {
  it('shows a copy at once; the confirmation replaces it in place, also after the hub event for it', async () => {
    const client = startClient();
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    const answer = deferred<Message>();
    const post = vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockReturnValue(answer.promise);

    sendMessage(client, 'w1', { text: 'hello' });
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
    await outbox.idle();

    expect(messagesOf(client).map((m) => m.message_id)).toEqual(['m3', 'm2', 'm1']);
    expect(messagesOf(client)[1].date_sent).toBe(copy.date_sent);
    expect(outbox.entries()).toEqual([]);
  });

  it('an offline send is flagged, survives a restart flagged, and a resend delivers it under its own id', async () => {
    const first = startClient();
    first.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    onlineManager.setOnline(false);
    sendMessage(first, 'w1', { text: 'hello' });
    const [failed] = messagesOf(first);
    expect(failed.flag).toBe('not-delivered');
    await new Promise((resolve) => setTimeout(resolve, 50));

    // After a restart the loaded list lacks it; it is put back flagged, with its text.
    const box = createOutbox({ storage: indexedDbStorage(), online: () => onlineManager.isOnline(), onStorageFailure: () => undefined });
    const second = startClient(box);
    await box.setUser(user);
    vi.spyOn(workspaceService, 'getAllMessagesForWorkspace').mockResolvedValue({ messages: [older] });
    onlineManager.setOnline(true);
    const confirmed: Message = { message_id: 'm2', workspace_id: 'w1', content: 'hello', optimistic_message_id: failed.message_id, date_sent: failed.date_sent };
    const answer = deferred<Message>();
    const post = vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockReturnValue(answer.promise);
    await second.fetchQuery({ queryKey: queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }) });
    await vi.waitFor(() => expect(messagesOf(second).map((m) => m.message_id)).toEqual([failed.message_id, 'm1']));
    expect(messagesOf(second)[0]).toMatchObject({ content: 'hello', flag: 'not-delivered', date_sent: failed.date_sent });

    resendMessage(second, messagesOf(second)[0], box);
    answer.resolve(confirmed);
    await box.idle();
    expect(post.mock.calls.map(([, request]) => request)).toEqual([
      expect.objectContaining({ optimistic_message_id: failed.message_id, date_sent: failed.date_sent }),
    ]);
    expect(messagesOf(second).map((m) => [m.message_id, m.flag])).toEqual([['m2', undefined], ['m1', undefined]]);
    expect(box.entries()).toEqual([]);
    await box.setUser(null);
  });

  it('an edit of a message not yet sent changes its send; a delete of one sends nothing', async () => {
    const client = startClient();
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    const post = vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockImplementation((workspaceId, request) =>
      Promise.resolve({ ...request, message_id: `s-${request.content}`, workspace_id: workspaceId } as unknown as Message),
    );
    const remove = vi.spyOn(workspaceService, 'deleteWorkspaceMessage');
    onlineManager.setOnline(false);
    sendMessage(client, 'w1', { text: 'first' });
    editMessage(client, messagesOf(client)[0], { content: 'first, edited' });
    sendMessage(client, 'w1', { text: 'never' });
    await deleteOwnMessage(client, messagesOf(client)[0]);
    expect(messagesOf(client).map((m) => m.content)).toEqual(['first, edited', 'older']);
    onlineManager.setOnline(true);
    outbox.kick();
    await outbox.idle();
    expect(post.mock.calls.map(([, request]) => request.content)).toEqual(['first, edited']);
    expect(remove).not.toHaveBeenCalled();
    expect(messagesOf(client).map((m) => m.message_id)).toEqual(['s-first, edited', 'm1']);
  });

  it('an offline edit and delete of sent messages wait, and go once online', async () => {
    const client = startClient();
    const second: Message = { ...older, message_id: 'm2', content: 'second', date_sent: '2026-12-02T10:00:00.000Z' };
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [second, older], workspaceId: 'w1' });
    const put = vi.spyOn(workspaceService, 'updateWorkspaceMessage').mockResolvedValue({ ...older, content: 'edited' });
    // Made offline, so checked first: the service still has the version it was made on.
    vi.spyOn(workspaceService, 'getWorkspaceMessage').mockResolvedValue([older]);
    const remove = vi.spyOn(workspaceService, 'deleteWorkspaceMessage').mockResolvedValue({} as never);
    onlineManager.setOnline(false);
    editMessage(client, older, { content: 'edited' });
    await deleteOwnMessage(client, second);
    expect(messagesOf(client).map((m) => m.content)).toEqual(['edited']);
    expect(put).not.toHaveBeenCalled();
    onlineManager.setOnline(true);
    outbox.kick();
    await outbox.idle();
    expect(put.mock.calls.map(([ws, id, request]) => [ws, id, request.content])).toEqual([['w1', 'm1', 'edited']]);
    expect(remove.mock.calls).toEqual([['w1', 'm2']]);
  });

  it('an offline edit of a message edited on another device since is not sent: theirs is shown, the offline text waits in the composer', async () => {
    const client = startClient();
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    useAppStore.setState({ workspaceMessages: {} });
    const theirs: Message = { ...older, content: 'edited elsewhere', date_last_updated: '2026-12-02T10:00:00Z' };
    vi.spyOn(workspaceService, 'getWorkspaceMessage').mockResolvedValue([theirs]);
    const put = vi.spyOn(workspaceService, 'updateWorkspaceMessage');
    onlineManager.setOnline(false);
    editMessage(client, older, { content: 'edited offline' });
    onlineManager.setOnline(true);
    outbox.kick();
    await outbox.idle();
    expect(put).not.toHaveBeenCalled();
    expect(messagesOf(client).map((m) => m.content)).toEqual(['edited elsewhere']);
    expect(useAppStore.getState().workspaceMessages.w1).toBe('edited offline');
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
  // The outbox's storage schedules its work with setImmediate, which stays real.
  const useFakeTimers = () => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });

  /** A client with one older message, whose sends the service answers at once. */
  const startAnswered = () => {
    const client = startClient();
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    const post = vi
      .spyOn(workspaceService, 'sendWorkspaceMessage')
      .mockImplementation((workspaceId, { content, date_sent }) =>
        Promise.resolve({ content, date_sent, message_id: `s-${content}`, workspace_id: workspaceId }),
      );
    return { client, post };
  };

  it('each press empties the composer at once; a quick press sends its own text later and keeps what is typed meanwhile', async () => {
    useFakeTimers();
    const { client, post } = startAnswered();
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

  it('a press within the wait is stored at once; the app closed before the wait ends finds it unsent after a restart', async () => {
    useFakeTimers();
    const { client, post } = startAnswered();
    const sender = createMessageSender(client, 'w1');
    sender.send({ text: 'first' });
    await vi.advanceTimersByTimeAsync(300);
    sender.send({ text: 'quick' });
    const [quick] = messagesOf(client);
    expect(quick).toMatchObject({ content: 'quick' });
    expect(outbox.entries().map((entry) => entry.recordId)).toEqual([quick.message_id]);

    // Written through to storage while the send still waits: the app closes here.
    const storage = indexedDbStorage();
    for (let tick = 0; tick < 200 && !(await storage.load(user)).length; tick += 1) await new Promise((resolve) => setImmediate(resolve));
    expect((await storage.load(user)).map((entry) => entry.recordId)).toEqual([quick.message_id]);
    expect(post.mock.calls.map(([, request]) => request.content)).toEqual(['first']);

    // Started again offline: it is listed as not delivered, with its text, ready to be sent again.
    onlineManager.setOnline(false);
    const box = createOutbox({ storage, online: () => onlineManager.isOnline(), onStorageFailure: () => undefined });
    const second = startClient(box);
    second.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
    await box.setUser(user);
    expect(messagesOf(second).map((m) => [m.content, m.flag])).toEqual([['quick', 'not-delivered'], ['older', undefined]]);
    expect(box.entries().map((entry) => [entry.recordId, entry.held])).toEqual([[quick.message_id, undefined]]);

    // Back online, a resend delivers it.
    onlineManager.setOnline(true);
    resendMessage(second, messagesOf(second)[0], box);
    await box.idle();
    expect(post.mock.calls.map(([, request]) => request.content)).toEqual(['first', 'quick']);
    expect(box.entries()).toEqual([]);
    await box.setUser(null);
  });

  it('acts on the first press at once and on quick further presses once, 1000 ms after the last', () => {
    useFakeTimers();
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
