// @vitest-environment happy-dom
import { notifications } from '@mantine/notifications';
import { MutationObserver, QueryClient } from '@tanstack/react-query';
import axios from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { fakeAdapter, type Answer } from '../../test/fakeAdapter';
import { VaultService } from '../api/vaultService';
import type { VaultFile, VaultList } from '../vaultRecords';
import { createVaultFilesMutation, fileCreationElement, type CreateVaultFilesVariables, type UploadFile } from './createVaultFilesMutation';
import { toQueuedFile } from './queueIntake';
import { UploadEngine, type ChunkSendRequest } from './uploadEngine';
import { browserFileSource } from './uploadSource';

const CID_PIC = '11111111-2222-4333-8444-555555555555';
const CID_DOC = '66666666-7777-4888-9999-aaaaaaaaaaaa';

/** A queued file as the intake makes it: a picture carries its preview bytes, other files none. */
function uploadFile(name: string, type: string, correlationId: string): UploadFile {
  const file = new File([new Uint8Array(10)], name, { type });
  return toQueuedFile(browserFileSource(file), correlationId, { description: ' note ', ...(type.startsWith('image/') ? { preview: file } : {}) });
}

interface Setup {
  createAnswer?: () => Answer;
  chunkAnswer?: (name: string, request: number) => number;
}

function setUp({ createAnswer, chunkAnswer = () => 200 }: Setup = {}) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const fullFetch = vi.fn((): Promise<VaultList> => Promise.resolve([]));
  client.setQueryDefaults(['getVaultFiles'], { queryFn: fullFetch });
  client.setQueryData<VaultList>(queryKeys.getVaultFiles(), [
    { category_id: 'f1', name: 'Taxes', file_count: '1', files: [{ file_id: 's0', category_id: 'f1', name: 'old.pdf' }] },
  ]);

  let created = 0;
  const { adapter, seen } = fakeAdapter(({ method, url, body }) => {
    if (method === 'POST' && url === 'http://vault/files') {
      if (createAnswer) return createAnswer();
      const { files } = body as { files: { name: string; correlation_id: string; content_type: string }[] };
      return {
        status: 200,
        data: files.map((f) => ({
          file_id: `s${++created}`,
          name: f.name,
          content_type: f.content_type,
          correlation_id: f.correlation_id,
          has_thumbnail: false,
          status: { status_id: 1, description: 'Waiting for Contents' },
        })),
      };
    }
    return { status: 404 };
  });
  const service = new VaultService('http://vault', 'http://storage', axios.create({ adapter }));

  const chunkRequests: string[] = [];
  const sendChunk = (request: ChunkSendRequest) => {
    const name = new URL(request.url).searchParams.get('resumableFilename') ?? '';
    chunkRequests.push(name);
    return Promise.resolve(chunkAnswer(name, chunkRequests.filter((n) => n === name).length));
  };
  const engine = new UploadEngine({
    sendChunk,
    complete: (url) => Promise.resolve({ storage_key: `key-of-${url}` }),
    freshAccessToken: () => Promise.resolve('fresh'),
    restartDelayMs: 1,
    slotPollMs: 1,
  });
  const report = vi.fn();
  client.setMutationDefaults(mutationKeys.createVaultFiles, createVaultFilesMutation(client, { service, engine, report }));

  const files = [uploadFile('pic.png', 'image/png', CID_PIC), uploadFile('doc.pdf', 'application/pdf', CID_DOC)];
  const variables: CreateVaultFilesVariables = { filesData: files.map(fileCreationElement), files, categoryId: 'f1' };
  const start = () =>
    new MutationObserver<VaultFile[], unknown, CreateVaultFilesVariables>(client, { mutationKey: mutationKeys.createVaultFiles })
      .mutate(variables)
      .catch((error: unknown) => error);
  const list = () => client.getQueryData<VaultList>(queryKeys.getVaultFiles())?.[0];
  const creates = () => seen.filter((r) => r.method === 'POST').length;
  return { client, files, start, list, creates, chunkRequests, fullFetch, report, seen };
}

let toasts: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  toasts = vi.spyOn(notifications, 'show').mockReturnValue('toast');
  localStorage.setItem('access_token', 'token-1');
});
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  useAppStore.setState({ uploadsProgress: {} });
});

describe('createVaultFiles', () => {
  it('sends trimmed descriptions and the octet-stream type for files without one', () => {
    const element = fileCreationElement(uploadFile('raw', '', CID_DOC));
    expect(element).toEqual({ content_type: 'application/octet-stream', correlation_id: CID_DOC, description: 'note', name: 'raw', size: 10 });
  });

  it('shows optimistic records and a picture\'s preview at once, then the created records in their places without it', async () => {
    const { client, files, start, list } = setUp();
    const preview = files[0]?.preview;
    const done = start();
    expect(list()?.files.map((f) => [f.file_id, f.status?.description, f.has_thumbnail])).toEqual([
      [CID_PIC, 'Waiting for Contents', true],
      [CID_DOC, 'Waiting for Contents', false],
      ['s0', undefined, undefined],
    ]);
    expect(list()?.file_count).toBe(3);
    expect(client.getQueryData(queryKeys.getVaultFileThumbnail({ fileId: CID_PIC, size: 'lg' }))).toBe(preview);
    expect(list()?.files[0]?.file).toBe(preview);
    // A file that is not a picture is not held for a preview.
    expect(client.getQueryData(queryKeys.getVaultFileContents({ fileId: CID_DOC, size: 'lg' }))).toBeUndefined();
    expect(list()?.files[1]?.file).toBeUndefined();

    await expect(done).resolves.toHaveLength(2);
    expect(list()?.files.map((f) => [f.file_id, f.correlation_id, f.status?.description, f.has_thumbnail, f.category_id])).toEqual([
      ['s1', CID_PIC, 'Waiting for Contents', true, 'f1'],
      ['s2', CID_DOC, 'Waiting for Contents', false, 'f1'],
      ['s0', undefined, undefined, undefined, 'f1'],
    ]);
    expect(list()?.files[0]?.file).toBeUndefined();
    expect(client.getQueryData(queryKeys.getVaultCategoryFileCount({ categoryId: 'f1' }))).toEqual({ count: 3 });
    // Merged: the local bytes are let go under both ids; the service's thumbnail takes over.
    expect(client.getQueryData(queryKeys.getVaultFileThumbnail({ fileId: 's1', size: 'lg' }))).toBeUndefined();
    expect(client.getQueryData(queryKeys.getVaultFileThumbnail({ fileId: CID_PIC, size: 'lg' }))).toBeUndefined();
    expect(files[0]?.preview).toBeUndefined();
    expect(useAppStore.getState().uploadsProgress).toEqual({});
  });

  it.each([
    ['vault-size-limit-exceeded', 'Unable to Create Files.', 'Vault storage limit has been exceeded.'],
    ['file-size-limit-exceeded', 'File Size Limit Exceeded.', 'File size is greater than the allowed limit.'],
    ['other', undefined, 'An error occured uploading your files. Please try again.'],
  ])('a create call refused with %s is tried 4 times, then told and the list fetched again', async (code, title, message) => {
    vi.useFakeTimers();
    const { client, files, start, creates, fullFetch, report } = setUp({ createAnswer: () => ({ status: 400, data: { code } }) });
    const done = start();
    await vi.advanceTimersByTimeAsync(999);
    expect(creates()).toBe(1);
    await vi.advanceTimersByTimeAsync(7001);
    await done;
    expect(creates()).toBe(4);
    expect(toasts).toHaveBeenCalledTimes(1);
    expect(toasts).toHaveBeenCalledWith(expect.objectContaining({ ...(title ? { title } : {}), message, color: 'red', autoClose: 2000, withCloseButton: true }));
    expect(fullFetch).toHaveBeenCalledTimes(1);
    expect(report).toHaveBeenCalledWith(expect.anything(), expect.objectContaining({ errorId: 'createVaultFiles' }));
    expect(client.getQueryData(queryKeys.getVaultFileThumbnail({ fileId: CID_PIC, size: 'lg' }))).toBeUndefined();
    expect(files[0]?.preview).toBeUndefined();
  });

  it('a retry after a failed transfer neither creates the records again nor sends stored files again', async () => {
    vi.useFakeTimers();
    // doc.pdf fails its first three requests: the transfer and both its restarts.
    const { start, creates, chunkRequests, list } = setUp({ chunkAnswer: (name, n) => (name === 'doc.pdf' && n <= 3 ? 500 : 200) });
    const done = start();
    await vi.advanceTimersByTimeAsync(5000);
    await expect(done).resolves.toHaveLength(2);
    expect(creates()).toBe(1);
    expect(chunkRequests.filter((n) => n === 'pic.png')).toHaveLength(1);
    expect(chunkRequests.filter((n) => n === 'doc.pdf')).toHaveLength(4);
    expect(list()?.files.map((f) => f.file_id)).toEqual(['s1', 's2', 's0']);
  });
});
