import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import type { WorkspaceService } from '../api/workspaceService';
import type { Message } from '../workspaceRecords';
import type { WorkspaceFile } from './filesView';
import { deleteWorkspaceFile, ownsWorkspaceFile, saveWorkspaceFileDetails } from './workspaceFileActions';

const messages: Message[] = [
  { message_id: 'm1', sent_by: { user_id: 'me' }, attachments: [{ file_id: 'f1' }] },
  { message_id: 'm2', sent_by: { user_id: 'them' }, attachments: [{ file_id: 'f2' }, { file_id: 'f3' }] },
];

describe('whose a conversation file is', () => {
  it.each<[string, WorkspaceFile, string, boolean]>([
    ['on my message, uploaded by nobody named', { file_id: 'f1' }, 'me', true],
    ['on their message', { file_id: 'f2' }, 'me', false],
    ['on their message but uploaded by me', { file_id: 'f3', uploaded_by: { user_id: 'me' } }, 'me', true],
    ['uploaded by them, on no cached message', { file_id: 'f9', uploaded_by: { user_id: 'them' } }, 'me', false],
    ['numeric ids compared as text', { file_id: 1 as unknown as string, uploaded_by: { user_id: 7 as unknown as string } }, '7', true],
  ])('%s', (_case, file, own, owned) => {
    expect(ownsWorkspaceFile(file, messages, own)).toBe(owned);
  });

  it('is nobody’s while the signed-in user is unknown', () => {
    expect(ownsWorkspaceFile({ file_id: 'f1', uploaded_by: { user_id: 'me' } }, messages, undefined)).toBe(false);
  });
});

describe('deleting a conversation file', () => {
  function setUp(deleteFile: () => Promise<unknown>) {
    const client = new QueryClient();
    const key = queryKeys.getWorkspaceFiles({ workspaceId: 'w1' });
    client.setQueryData(key, [{ file_id: 'f1' }, { file_id: 'f2' }]);
    const service = { deleteWorkspaceFile: deleteFile } as unknown as WorkspaceService;
    return { client, service, files: () => client.getQueryData<{ file_id: string }[]>(key)?.map((f) => f.file_id) };
  }

  it('takes the file out of the list before the service is asked', async () => {
    let seenByRequest: string[] | undefined;
    const setup = setUp(() => {
      seenByRequest = setup.files();
      return Promise.resolve();
    });
    await deleteWorkspaceFile(setup.client, 'w1', 'f1', setup.service);
    expect(seenByRequest).toEqual(['f2']);
    expect(setup.files()).toEqual(['f2']);
  });

  it('puts the list back when the service refuses', async () => {
    const { client, service, files } = setUp(() => Promise.reject(new Error('refused')));
    await expect(deleteWorkspaceFile(client, 'w1', 'f1', service)).rejects.toThrow('refused');
    expect(files()).toEqual(['f1', 'f2']);
  });
});

describe('saving a conversation file’s details', () => {
  it('shows the new name in the message and the file list before the service is asked, and records both edits', async () => {
    const client = new QueryClient();
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { workspaceId: 'w1', messages });
    client.setQueryData(queryKeys.getWorkspaceFiles({ workspaceId: 'w1' }), [{ file_id: 'f2', name: 'old.pdf', description: '' }]);
    const seen: unknown[] = [];
    client.setMutationDefaults(mutationKeys.updateWorkspaceFile, {
      mutationFn: (variables: unknown) => {
        const inMessage = client.getQueryData<{ messages: Message[] }>(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }))?.messages[1].attachments?.[0];
        seen.push({ variables, inMessage: inMessage?.name, inList: client.getQueryData<{ name: string }[]>(queryKeys.getWorkspaceFiles({ workspaceId: 'w1' }))?.[0].name });
        return Promise.resolve();
      },
    });
    await saveWorkspaceFileDetails(client, 'w1', { file_id: 'f2', name: 'old.pdf', description: '' }, {
      name: 'new.pdf',
      description: 'signed',
      nameChanged: true,
      descriptionTouched: true,
    });
    expect(seen).toEqual([{ variables: { workspaceId: 'w1', file: { file_id: 'f2', name: 'new.pdf', description: 'signed' } }, inMessage: 'new.pdf', inList: 'new.pdf' }]);
    expect(recorded).toHaveBeenCalledWith('Workspace File Edited', 'f2');
    expect(recorded).toHaveBeenCalledWith('Vault File - Name Updated', 'f2');
  });
});
