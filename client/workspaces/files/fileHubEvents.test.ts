import { notifications } from '@mantine/notifications';
import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import type { Message, MessageAttachment } from '../workspaceRecords';
import { fileHubHandlers, readFileEvent, updateFileInMessages, type FileEvent } from './fileHubEvents';

const OPTIMISTIC = '3f2b8c1e-8d4a-4c2b-9e1f-0a1b2c3d4e5f';
const waiting = { status_id: 4, description: 'Waiting for Contents' };
const available = { status_id: 4, description: 'Available' };
const quarantined = { status_id: 5, description: 'Quarantined' };

function messages(): Message[] {
  return [
    {
      message_id: 'm1',
      attachments: [
        { file_id: 'f1', correlation_id: 'c1', name: 'scan.pdf', status: waiting, description: '' },
        { file_id: 'f2', name: 'other.png', status: available },
      ],
    },
    // Still being sent: its attachment carries the correlation id, not the service's.
    { message_id: 'm2', attachments: [{ file_id: OPTIMISTIC, correlation_id: OPTIMISTIC, name: 'scan.pdf', status: waiting }] },
    { message_id: 'm3', attachments: [{ file_id: 'f1', name: 'scan.pdf', status: waiting }] },
  ];
}

function setUp() {
  const client = new QueryClient();
  client.setQueryData(queryKeys.getMyUserProfile(), { user_id: 'me' });
  client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { workspaceId: 'w1', messages: messages() });
  client.setQueryData(queryKeys.getWorkspaceFiles({ workspaceId: 'w1' }), [
    { file_id: 'f1', name: 'scan.pdf', status: waiting, description: 'kept' },
    { file_id: 'f2', name: 'other.png', status: available },
  ]);
  const handlers = fileHubHandlers(client);
  const cachedMessages = () => client.getQueryData<{ messages: Message[] }>(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }))?.messages ?? [];
  const attachmentsOf = (id: string): MessageAttachment[] => cachedMessages().find((m) => m.message_id === id)?.attachments ?? [];
  const files = () => client.getQueryData<MessageAttachment[]>(queryKeys.getWorkspaceFiles({ workspaceId: 'w1' })) ?? [];
  return { client, handlers, attachmentsOf, files };
}

const event = (fields: Partial<FileEvent>): Record<string, unknown> => ({
  file_id: 'f1',
  workspace_id: 'w1',
  message_ids: ['m1', 'm2'],
  name: 'scan.pdf',
  content_type: 'application/pdf',
  has_thumbnail: false,
  size: 10,
  storage_key: 'k1',
  status: available,
  uploaded_by: { user_id: 'someone' },
  ...fields,
});

beforeEach(() => {
  vi.restoreAllMocks();
  vi.spyOn(notifications, 'show').mockReturnValue('toast');
});

describe('file events in the caches', () => {
  it.each(['new-workspace-file-available', 'workspace-file-updated'])('%s updates the file in the listed messages and the file list', (name) => {
    const { handlers, attachmentsOf, files } = setUp();
    handlers[name]?.(event({ name: 'renamed.pdf', description: 'new text', message_ids: ['m1', 'm2', 999] as never }));
    expect(attachmentsOf('m1')[0]).toMatchObject({ file_id: 'f1', correlation_id: 'c1', name: 'renamed.pdf', description: 'new text', status: available, storage_key: 'k1' });
    expect(attachmentsOf('m1')[1]).toEqual({ file_id: 'f2', name: 'other.png', status: available });
    // An unlisted message keeps its copy; the optimistic attachment is untouched.
    expect(attachmentsOf('m3')[0].status).toEqual(waiting);
    expect(attachmentsOf('m2')).toEqual(messages()[1].attachments);
    expect(files()[0]).toMatchObject({ file_id: 'f1', name: 'renamed.pdf', status: available, workspace_id: 'w1' });
    expect(files()[0]).not.toHaveProperty('message_ids');
  });

  it('leaves an optimistic attachment untouched even when the event names its id', () => {
    const list = messages();
    const result = updateFileInMessages(list, readFileEvent(event({ file_id: OPTIMISTIC, message_ids: ['m2'] })) as FileEvent);
    expect(result).toBe(list);
  });

  it('workspace-file-removed drops the attachment from the listed messages and the file from the list', () => {
    const { handlers, attachmentsOf, files } = setUp();
    handlers['workspace-file-removed']?.({ file_id: 'f1', workspace_id: 'w1', message_ids: ['m1'], storage_key: 'k1' });
    expect(attachmentsOf('m1').map((a) => a.file_id)).toEqual(['f2']);
    expect(attachmentsOf('m3')).toHaveLength(1);
    expect(files().map((f) => f.file_id)).toEqual(['f2']);
  });

  it('new-workspace-file-quarantined replaces the attachment and the listed file, and warns only the uploader', () => {
    const { handlers, attachmentsOf, files } = setUp();
    handlers['new-workspace-file-quarantined']?.(event({ status: quarantined, description: 'dropped', uploaded_by: { user_id: 'someone' } }));
    expect(attachmentsOf('m1')[0]).toEqual({
      content_type: 'application/pdf',
      file_id: 'f1',
      has_thumbnail: false,
      name: 'scan.pdf',
      size: 10,
      status: quarantined,
      uploaded_by: { user_id: 'someone' },
      storage_key: 'k1',
    });
    expect(files()[0].status).toEqual(quarantined);
    expect(files()[0].description).toBe('dropped');
    expect(notifications.show).not.toHaveBeenCalled();

    handlers['new-workspace-file-quarantined']?.(event({ status: quarantined, uploaded_by: { user_id: 'me' } }));
    expect(notifications.show).toHaveBeenCalledWith(
      expect.objectContaining({ title: 'Potential Threat Blocked by Real Time Threat Protection', color: 'red', autoClose: 6000, withCloseButton: true }),
    );
  });

  it.each([
    ['an unknown workspace', { workspace_id: 'w9' }],
    ['no file id', { file_id: undefined }],
    ['no message list', { message_ids: undefined }],
  ])('an event naming %s changes no message', (_what, fields) => {
    const { handlers, attachmentsOf } = setUp();
    handlers['workspace-file-updated']?.(event({ name: 'x.pdf', ...(fields as Partial<FileEvent>) }));
    expect(attachmentsOf('m1')[0].name).toBe('scan.pdf');
  });

  it('ignores payloads that are no records', () => {
    const { handlers, files } = setUp();
    for (const payload of [null, 'f1', 7, ['f1']]) handlers['workspace-file-removed']?.(payload);
    expect(files()).toHaveLength(2);
  });
});
