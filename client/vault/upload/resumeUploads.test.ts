import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createOutbox, type Outbox, type OutboxKind } from '../../core/state/outbox/outbox';
import { indexedDbStorage } from '../../core/state/outbox/outboxStorage';
import { CHUNK_SIZE } from './chunkPlan';
import { RESUME_TEXTS, startUploadResumes, type ResumeDeps } from './resumeUploads';
import type { TransferRequest } from './uploadEngine';
import { outboxTransferJournal, UPLOAD_KIND } from './uploadJournal';
import type { UploadSource } from './uploadSource';

const USER = 'u1';
const SIZE = 3 * CHUNK_SIZE;

/** A page's outbox over the one IndexedDB of the test: a new one is the next start of the interface. */
async function startPage(): Promise<Outbox> {
  const box = createOutbox({ storage: indexedDbStorage(), online: () => true, onStorageFailure: () => undefined });
  await box.setUser(USER);
  return box;
}

function transferOf(name: string, path?: string): TransferRequest {
  const source: Pick<UploadSource, 'slice' | 'localPath'> = { slice: () => Promise.reject(new Error('not read here')), ...(path ? { localPath: path } : {}) };
  return {
    accessToken: 'token-of-the-first-session',
    uploadUrl: `http://storage/files/${name}/contents/`,
    completeUrl: `http://storage/files/${name}/complete`,
    file: { source, name, type: 'application/pdf', size: SIZE, correlationId: `cid-${name}` },
    progress: { set: () => undefined, remove: () => undefined },
    reportException: () => undefined,
  };
}

/** A first session that began these transfers and stopped before they ended. */
async function cutShort(...transfers: TransferRequest[]): Promise<void> {
  const box = await startPage();
  const journal = outboxTransferJournal(box);
  for (const transfer of transfers) journal.keep(transfer);
  await box.idle();
  // What the page wrote is in storage before it goes.
  await until(async () => expect(await indexedDbStorage().load(USER)).toHaveLength(transfers.length));
}

function resumer(box: Outbox, overrides: Partial<ResumeDeps> = {}) {
  const transfer = vi.fn((request: TransferRequest) => {
    void request;
    return Promise.resolve({ correlation_id: 'c', storage_key: 'k' });
  });
  const tell = vi.fn();
  const openPath = vi.fn((path: string): Promise<UploadSource> => Promise.resolve({ name: 'x', size: SIZE, type: '', localPath: path, slice: () => Promise.reject(new Error('host reads it')) }));
  const deps: ResumeDeps = { box, engine: { transfer }, openPath, tell, report: vi.fn(), ...overrides };
  const stop = startUploadResumes(deps);
  return { transfer, tell, openPath, stop };
}

const uploadsIn = (box: Outbox) => box.entries(UPLOAD_KIND);
/** Storage writes and resumptions run on their own; a busy machine may take a while. */
const until = (check: () => unknown) => vi.waitFor(check, { timeout: 15000, interval: 10 });

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

describe('uploads cut short by a restart', () => {
  it('a window upload goes on from the service’s chunks after the restart, and is then forgotten', async () => {
    await cutShort(transferOf('clip.mp4', '/home/ann/Desktop/clip.mp4'));
    const box = await startPage();
    const { transfer, tell, openPath } = resumer(box);
    await until(() => expect(transfer).toHaveBeenCalledTimes(1));
    const request = transfer.mock.calls[0][0];
    expect(openPath).toHaveBeenCalledWith('/home/ann/Desktop/clip.mp4');
    expect(request).toMatchObject({
      resumed: true,
      uploadUrl: 'http://storage/files/clip.mp4/contents/',
      completeUrl: 'http://storage/files/clip.mp4/complete',
      file: { name: 'clip.mp4', type: 'application/pdf', size: SIZE, correlationId: 'cid-clip.mp4' },
    });
    expect(request.accessToken).toBeUndefined();
    expect(request.file.source.localPath).toBe('/home/ann/Desktop/clip.mp4');
    await until(() => expect(uploadsIn(box)).toHaveLength(0));
    expect(tell).not.toHaveBeenCalled();
    // Nothing is left for the start after this one.
    await until(async () => expect(await indexedDbStorage().load(USER)).toHaveLength(0));
  });

  it('keeps no token in storage', async () => {
    await cutShort(transferOf('clip.mp4', '/home/ann/Desktop/clip.mp4'));
    expect(JSON.stringify(await indexedDbStorage().load(USER))).not.toContain('token-of-the-first-session');
  });

  it.each<{ what: string; transfer: TransferRequest; overrides: Partial<ResumeDeps>; message: string }>([
    { what: 'a browser file, which a restart cannot read again', transfer: transferOf('scan.pdf'), overrides: {}, message: RESUME_TEXTS.notReadable('scan.pdf') },
    {
      what: 'a window file with no host to read it (a browser)',
      transfer: transferOf('scan.pdf', '/home/ann/scan.pdf'),
      overrides: { openPath: undefined },
      message: RESUME_TEXTS.notReadable('scan.pdf'),
    },
    {
      what: 'a window file moved or deleted since',
      transfer: transferOf('scan.pdf', '/home/ann/scan.pdf'),
      overrides: { openPath: () => Promise.reject(new Error('Could not read scan.pdf (404)')) },
      message: RESUME_TEXTS.changed('scan.pdf'),
    },
    {
      what: 'a window file of another size now',
      transfer: transferOf('scan.pdf', '/home/ann/scan.pdf'),
      overrides: { openPath: (path) => Promise.resolve({ name: 'scan.pdf', size: SIZE + 1, type: '', localPath: path, slice: () => Promise.reject(new Error('-')) }) },
      message: RESUME_TEXTS.changed('scan.pdf'),
    },
    {
      what: 'a resumption that fails',
      transfer: transferOf('scan.pdf', '/home/ann/scan.pdf'),
      overrides: { engine: { transfer: () => Promise.reject(new Error('file upload errored')) } },
      message: RESUME_TEXTS.failed('scan.pdf'),
    },
  ])('$what is told as not uploaded and forgotten', async ({ transfer, overrides, message }) => {
    await cutShort(transfer);
    const box = await startPage();
    const { tell } = resumer(box, overrides);
    await until(() => expect(tell).toHaveBeenCalledWith(RESUME_TEXTS.failedTitle, message));
    expect(tell).toHaveBeenCalledTimes(1);
    await until(() => expect(uploadsIn(box)).toHaveLength(0));
  });

  it('leaves the transfers this page runs to it, and resumes each found one once', async () => {
    await cutShort(transferOf('old.bin', '/home/ann/old.bin'));
    const box = await startPage();
    let finish!: () => void;
    const transfer = vi.fn((request: TransferRequest) => {
      void request;
      return new Promise<{ correlation_id: string; storage_key: string }>((resolve) => (finish = () => resolve({ correlation_id: 'c', storage_key: 'k' })));
    });
    resumer(box, { engine: { transfer } });
    outboxTransferJournal(box).keep(transferOf('new.bin', '/home/ann/new.bin'));
    // More changes of the journal while the resumption runs start nothing more.
    outboxTransferJournal(box).keep(transferOf('newer.bin', '/home/ann/newer.bin'));
    await until(() => expect(transfer).toHaveBeenCalledTimes(1));
    expect(transfer.mock.calls[0][0].file.name).toBe('old.bin');
    finish();
    await until(() => expect(uploadsIn(box).map((e) => e.label)).toEqual(['new.bin', 'newer.bin']));
    expect(transfer).toHaveBeenCalledTimes(1);
  });

  it('the outbox sends none of them, and the changes behind them go on', async () => {
    await cutShort(transferOf('old.bin', '/home/ann/old.bin'));
    const box = await startPage();
    const sent: string[] = [];
    const kind: OutboxKind = {
      kind: 'thing',
      send: (entry) => {
        sent.push(entry.recordId);
        return Promise.resolve({});
      },
      confirmed: () => undefined,
      gone: () => undefined,
      refused: () => undefined,
    };
    box.register(kind);
    box.enqueue({ kind: 'thing', recordId: 't1', action: 'create', fields: {}, label: 't1' });
    await until(() => expect(sent).toEqual(['t1']));
    await box.idle();
    expect(uploadsIn(box)).toHaveLength(1);
  });
});
