// @vitest-environment happy-dom
import 'fake-indexeddb/auto';
import { onlineManager, QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { outbox } from '../../core/state/outbox/appOutbox';
import { createOutbox } from '../../core/state/outbox/outbox';
import { indexedDbStorage } from '../../core/state/outbox/outboxStorage';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import type { QueuedFile } from '../../vault/upload/queueIntake';
import { uploadEngine } from '../../vault/upload/sharedUploadEngine';
import type { TransferRequest } from '../../vault/upload/uploadEngine';
import { registerWorkspaceOperations } from '../api/registerWorkspaceOperations';
import { workspaceService, type SendMessageRequest } from '../api/workspaceService';
import { deliveryFailed } from '../messages/deliveryWatch';
import { createMessageSender, editMessage } from '../messages/sending';
import type { Message, WorkspaceMessages } from '../workspaceRecords';
import type { QueueItem, StoredFileItem } from './queueItems';

vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: vi.fn(() => Promise.resolve()) }));

const picture = new Blob(['png-bytes'], { type: 'image/png' });
const pickedPicture = (id: string): QueuedFile => ({
  id,
  correlation_id: id,
  name: 'beach.png',
  type: 'image/png',
  size: picture.size,
  preview: picture,
  source: { name: 'beach.png', size: picture.size, type: 'image/png', slice: (start, end) => Promise.resolve(picture.slice(start, end)) },
});
const vaultPdf: StoredFileItem = {
  id: 'b2a1e0c4-1d7e-4f3a-9c55-0a0b0c0d0e0f',
  correlation_id: 'b2a1e0c4-1d7e-4f3a-9c55-0a0b0c0d0e0f',
  file_id: 'v7',
  name: 'lease.pdf',
  type: 'application/pdf',
  size: 2048,
  isVaultFile: true,
  status: { status_id: 4, description: 'Available' },
};
const sharedNote: QueueItem = { note_id: 'n5', name: 'Wifi', content: '[]' };

function startClient(box = outbox): QueryClient {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  registerWorkspaceOperations(client, workspaceService, box);
  client.setQueryData(queryKeys.getMyUserProfile(), { user_id: 'u1', first_name: 'Ada' });
  client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [], workspaceId: 'w1' });
  return client;
}

const messagesOf = (client: QueryClient) => client.getQueryData<WorkspaceMessages>(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }))?.messages ?? [];

/** The service's answer: every announced file gets a record of its own, waiting for its contents. */
function serviceAnswer(request: SendMessageRequest): Message {
  return {
    message_id: 'm9',
    workspace_id: 'w1',
    optimistic_message_id: request.optimistic_message_id,
    content: request.content,
    date_delivered: new Date().toISOString(),
    sent_by: { user_id: 'u1' },
    attachments: [
      ...(request.attachments ?? []).map((info, i) => ({
        ...info,
        file_id: `f${i + 9}`,
        storage_key: `k${i + 9}`,
        status: { status_id: 4, description: 'Waiting for Contents' },
      })),
      // A vault file travels by id and arrives as a conversation file of its own.
      ...(request.vault_attachment_ids ?? []).map((id) => ({ file_id: `copy-of-${id}`, name: 'lease.pdf', content_type: 'application/pdf', status: { status_id: 4, description: 'Available' } })),
    ],
  };
}

let users = 0;
let user = '';
beforeEach(async () => {
  user = `attach-${++users}`;
  await outbox.setUser(user);
  onlineManager.setOnline(true);
  useAppStore.setState({ filesToUpload: [], uploadsProgress: {}, workspaceMessages: {} });
});
afterEach(async () => {
  vi.restoreAllMocks();
  await outbox.setUser(null);
});

describe('sending with attachments', () => {
  it('shows picked files at once, posts references by id, then uploads the contents and marks them available', async () => {
    const client = startClient();
    const post = vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockImplementation((_, request) => Promise.resolve(serviceAnswer(request)));
    let release!: () => void;
    const transfers: TransferRequest[] = [];
    vi.spyOn(uploadEngine, 'transfer').mockImplementation((request) => {
      transfers.push(request);
      return new Promise((resolve) => {
        release = () => {
          request.progress.remove();
          resolve({ correlation_id: request.file.correlationId, storage_key: 'k9' });
        };
      });
    });
    const file = pickedPicture('0f8a3c1e-5b2d-4e6f-8a9b-1c2d3e4f5a6b');

    createMessageSender(client, 'w1').send({ text: 'look', items: [file, vaultPdf, sharedNote] });

    const [copy] = messagesOf(client);
    expect(copy.attachments?.map((a) => [a.file_id ?? a.note_id, a.status?.description])).toEqual([
      [file.correlation_id, 'Waiting for Contents'],
      [vaultPdf.correlation_id, 'Available'],
      ['n5', 'Available'],
    ]);
    expect(useAppStore.getState().uploadsProgress[file.correlation_id]?.percent).toBe(0);
    expect(useAppStore.getState().filesToUpload).toEqual([]);
    const localKey = queryKeys.getWorkspaceFileThumbnail({ workspaceId: 'w1', fileId: file.correlation_id, size: 'lg' });
    expect(client.getQueryData(localKey)).toBe(picture);

    await vi.waitFor(() => expect(transfers).toHaveLength(1));
    expect(post.mock.calls[0]?.[1]).toMatchObject({
      attachments: [{ name: 'beach.png', content_type: 'image/png', size: picture.size, correlation_id: file.correlation_id }],
      vault_attachment_ids: ['v7'],
      note_attachment_ids: ['n5'],
    });
    expect(transfers[0]?.uploadUrl).toMatch(/\/workspaces\/w1\/files\/f9\/contents\/$/);
    expect(transfers[0]?.completeUrl).toMatch(/\/workspaces\/w1\/files\/f9\/complete\/$/);
    // Still uploading: the copy is not flagged meanwhile.
    expect(deliveryFailed(messagesOf(client)[0], { uploading: true, online: true })).toBe(false);

    release();
    await vi.waitFor(() => expect(messagesOf(client)[0]?.message_id).toBe('m9'));
    const [picked, fromVault] = messagesOf(client)[0]?.attachments ?? [];
    expect(picked).toMatchObject({ file_id: 'f9', storage_key: 'k9', status: { description: 'Available' }, correlation_id: file.correlation_id });
    expect(fromVault).toMatchObject({ file_id: 'copy-of-v7', status: { description: 'Available' } });
    expect(client.getQueryData(queryKeys.getWorkspaceFileThumbnail({ workspaceId: 'w1', fileId: 'f9', size: 'lg' }))).toBe(picture);
  });

  it('a failed upload leaves the service’s message waiting for its file, which flags it', async () => {
    const client = startClient();
    vi.spyOn(workspaceService, 'sendWorkspaceMessage').mockImplementation((_, request) => Promise.resolve(serviceAnswer(request)));
    vi.spyOn(uploadEngine, 'transfer').mockImplementation((request) => {
      request.progress.remove();
      return Promise.reject(new Error('file upload errored'));
    });
    const file = pickedPicture('1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d');

    createMessageSender(client, 'w1').send({ text: '', items: [file] });

    await vi.waitFor(() => expect(messagesOf(client)[0]?.message_id).toBe('m9'));
    const [message] = messagesOf(client);
    expect(message?.attachments?.[0]?.status?.description).toBe('Waiting for Contents');
    expect(useAppStore.getState().uploadsProgress).toEqual({});
    expect(deliveryFailed(message, { uploading: false, online: true })).toBe(true);
  });

  it('an edit that adds a picked file uploads it after the put; the answer predating it does not leave it waiting', async () => {
    const client = startClient();
    const sent: Message = { message_id: 'm4', workspace_id: 'w1', content: 'plain', date_delivered: '2026-12-01T10:00:00Z', sent_by: { user_id: 'u1' }, attachments: [] };
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [sent], workspaceId: 'w1' });
    const put = vi.spyOn(workspaceService, 'updateWorkspaceMessage').mockImplementation((_, messageId, request) =>
      Promise.resolve({ ...sent, message_id: messageId, content: request.content, attachments: serviceAnswer({ ...request, date_sent: '', attachments: request.new_attachments }).attachments }),
    );
    const transfer = vi.spyOn(uploadEngine, 'transfer').mockImplementation((request) => {
      request.progress.remove();
      return Promise.resolve({ correlation_id: request.file.correlationId, storage_key: 'k9' });
    });
    const file = pickedPicture('4c5d6e7f-8a9b-4c0d-9e1f-2a3b4c5d6e7f');

    editMessage(client, sent, { content: 'plain, with a picture', newItems: [file] });
    expect(messagesOf(client)[0]?.attachments?.map((a) => a.file_id)).toEqual([file.correlation_id]);

    await vi.waitFor(() => expect(transfer).toHaveBeenCalledTimes(1));
    expect(put.mock.calls[0]?.[2]).toMatchObject({ new_attachments: [{ correlation_id: file.correlation_id, name: 'beach.png' }] });
    await vi.waitFor(() => expect(messagesOf(client)[0]?.attachments?.[0]?.file_id).toBe('f9'));
    const [message] = messagesOf(client);
    expect(message?.attachments?.[0]?.status?.description).toBe('Available');
    expect(deliveryFailed(message, { uploading: false, online: true })).toBe(false);
  });

  it('after a restart before the post, picked files are gone: the send is refused and flagged, nothing posted', async () => {
    const first = startClient();
    onlineManager.setOnline(false);
    const file = pickedPicture('2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e');
    createMessageSender(first, 'w1').send({ text: 'offline', items: [file] });
    await new Promise((resolve) => setTimeout(resolve, 50));
    await outbox.setUser(null);

    // The in-memory files are what a restart loses; the journal keeps the send.
    vi.resetModules();
    const fresh = await import('./attachmentUploads');
    expect(fresh.filesLost([{ name: 'beach.png', content_type: 'image/png', size: 1, correlation_id: file.correlation_id }])).toBe(true);
    const { registerWorkspaceOperations: register } = await import('../api/registerWorkspaceOperations');
    const { workspaceService: service } = await import('../api/workspaceService');
    const post = vi.spyOn(service, 'sendWorkspaceMessage');
    const box = createOutbox({ storage: indexedDbStorage(), online: () => true, onStorageFailure: () => undefined });
    const second = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
    register(second, service, box);
    second.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [], workspaceId: 'w1' });
    await box.setUser(user);
    box.kick();
    await box.idle();

    expect(post).not.toHaveBeenCalled();
    expect(box.entries()).toEqual([]);
    expect(messagesOf(second)[0]).toMatchObject({ content: 'offline', flag: 'not-delivered' });
    await box.setUser(null);
  });
});
