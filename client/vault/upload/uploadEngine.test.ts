import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../../test/fakeAdapter';
import { CHUNK_SIZE } from './chunkPlan';
import { EMPTY_FILE_ERROR, TRANSFER_FAILED_ERROR, UploadEngine, type ChunkSendRequest, type FileSender, type TransferFile, type TransferRequest } from './uploadEngine';

interface SeenChunk {
  chunk: number;
  attempt: number;
  token: string;
  file: string;
  request: ChunkSendRequest;
}

type Answer = (seen: SeenChunk) => number | Promise<number>;

/** A storage service stand-in: answers each chunk request by script and remembers them. */
function storage(answer: Answer) {
  const seen: SeenChunk[] = [];
  const attempts = new Map<string, number>();
  const sendChunk = (request: ChunkSendRequest) => {
    const params = new URL(request.url).searchParams;
    const file = params.get('resumableFilename') ?? '';
    const chunk = Number(request.body.get('resumableChunkNumber'));
    const key = `${file}#${chunk}`;
    const attempt = (attempts.get(key) ?? 0) + 1;
    attempts.set(key, attempt);
    const entry = { chunk, attempt, token: request.accessToken, file, request };
    seen.push(entry);
    return Promise.resolve(answer(entry));
  };
  return { seen, sendChunk };
}

function engineWith(answer: Answer, overrides: { complete?: () => Promise<unknown> } = {}) {
  const service = storage(answer);
  const freshAccessToken = vi.fn(() => Promise.resolve('fresh-token'));
  const complete = vi.fn(overrides.complete ?? (() => Promise.resolve({ storage_key: 'key-1' })));
  const engine = new UploadEngine({ sendChunk: service.sendChunk, complete, freshAccessToken, slotPollMs: 2, restartDelayMs: 1 });
  return { engine, service, freshAccessToken, complete };
}

/** An engine whose chunk requests wait until the test answers them, each under the key `keyOf` gives it. */
function gatedEngine<K>(keyOf: (seen: SeenChunk) => K) {
  const gates = new Map<K, ReturnType<typeof deferred<number>>>();
  const setup = engineWith((seen) => {
    const gate = deferred<number>();
    gates.set(keyOf(seen), gate);
    return gate.promise;
  });
  const answer = (key: K, status = 200) => gates.get(key)?.resolve(status);
  return { ...setup, answer };
}

/** A file's bytes that only exist as the slices asked for, each one remembered. */
function slicedSource() {
  const reads: [number, number][] = [];
  const slice = (start: number, end: number) => {
    reads.push([start, end]);
    return Promise.resolve(new Blob([new Uint8Array(end - start)], { type: 'application/pdf' }));
  };
  return { reads, slice };
}

function request(name: string, size: number, progress = { set: vi.fn(), remove: vi.fn() }, source: TransferFile['source'] = slicedSource()): TransferRequest {
  return {
    accessToken: 'first-token',
    uploadUrl: `http://storage/files/${name}/contents/`,
    completeUrl: `http://storage/files/${name}/complete`,
    file: { source, name, type: 'application/pdf', size, correlationId: `cid-${name}` },
    progress,
    reportException: vi.fn(),
  };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('chunk outcomes', () => {
  it.each([
    { answers: [200], requests: 1, ok: true },
    { answers: [201], requests: 1, ok: true },
    { answers: [503, 200], requests: 2, ok: true },
    { answers: [0, 0, 0, 200], requests: 4, ok: true },
    { answers: [500], requests: 1, ok: false },
    { answers: [400], requests: 1, ok: false },
    { answers: [404], requests: 1, ok: false },
    { answers: [415], requests: 1, ok: false },
    { answers: [501], requests: 1, ok: false },
    { answers: [503, 503, 503, 503], requests: 4, ok: false },
  ])('answers $answers: $requests request(s), success $ok', async ({ answers, requests, ok }) => {
    // Two failures are spent first, so a failed transfer is not restarted and its requests can be counted.
    const { engine, service, complete } = engineWith(({ file, attempt }) => (file === 'warmup' ? 500 : answers[attempt - 1] ?? 599));
    await engine.transfer(request('warmup', 10)).catch(() => undefined);
    expect(engine.failureCount).toBeGreaterThanOrEqual(2);
    const outcome = engine.transfer(request('doc', 10));
    if (ok) await expect(outcome).resolves.toEqual({ correlation_id: 'cid-doc', storage_key: 'key-1' });
    else await expect(outcome).rejects.toThrow(TRANSFER_FAILED_ERROR);
    expect(service.seen.filter((s) => s.file === 'doc')).toHaveLength(requests);
    expect(complete).toHaveBeenCalledTimes(ok ? 1 : 0);
  });
});

describe('chunk requests', () => {
  it('every chunk of a file has the same URL; the form carries the nine parameters of its own chunk', async () => {
    const { engine, service } = engineWith(() => 200);
    await engine.transfer(request('report final.pdf', 3 * CHUNK_SIZE + 5));
    await engine.transfer(request('other.pdf', 10));
    const urls = new Set(service.seen.filter((s) => s.file === 'report final.pdf').map((s) => s.request.url));
    expect([...urls]).toEqual([
      'http://storage/files/report final.pdf/contents/?resumableChunkSize=1048576&resumableTotalSize=3145733&resumableType=application%2Fpdf' +
        '&resumableIdentifier=3145733-reportfinalpdf&resumableFilename=report%20final.pdf&resumableRelativePath=report%20final.pdf&resumableTotalChunks=3',
    ]);
    const third = service.seen.find((s) => s.file === 'report final.pdf' && s.chunk === 3)!.request.body;
    expect([...third.keys()]).toEqual([
      'resumableChunkNumber', 'resumableChunkSize', 'resumableCurrentChunkSize', 'resumableTotalSize', 'resumableType',
      'resumableIdentifier', 'resumableFilename', 'resumableRelativePath', 'resumableTotalChunks', 'file',
    ]);
    expect([third.get('resumableChunkNumber'), third.get('resumableCurrentChunkSize')]).toEqual(['3', String(CHUNK_SIZE + 5)]);
    expect(service.seen.find((s) => s.file === 'other.pdf')!.request.url).not.toEqual([...urls][0]);
  });
});

describe('slices', () => {
  const M = CHUNK_SIZE;
  it.each([
    { size: 10, slices: [[0, 10]] },
    { size: M, slices: [[0, M]] },
    { size: 2 * M - 1, slices: [[0, 2 * M - 1]] },
    { size: 2 * M, slices: [[0, M], [M, 2 * M]] },
    { size: 5.5 * M, slices: [[0, M], [M, 2 * M], [2 * M, 3 * M], [3 * M, 4 * M], [4 * M, 5.5 * M]] },
  ])('a file of $size bytes is read as $slices.length slice(s), each once and sent as the chunk', async ({ size, slices }) => {
    // The first try of every chunk is answered 503: the retry sends the slice already read.
    const { engine, service } = engineWith(({ attempt }) => (attempt === 1 ? 503 : 200));
    const source = slicedSource();
    await engine.transfer(request('doc', size, undefined, source));
    expect([...source.reads].sort((a, b) => a[0] - b[0])).toEqual(slices);
    const parts = service.seen.map((s) => [s.chunk, (s.request.body.get('file') as Blob).size]);
    expect(parts.sort((a, b) => a[0] - b[0] || 0)).toEqual(slices.flatMap(([start, end], i) => [[i + 1, end - start], [i + 1, end - start]]));
  });

  it('a slice that cannot be read fails the attempt like a chunk, and the restart reads it again', async () => {
    const { engine, service } = engineWith(() => 200);
    let failed = false;
    const source = {
      slice: (start: number, end: number) => {
        if (!failed) {
          failed = true;
          return Promise.reject(new Error('Could not read doc (404)'));
        }
        return Promise.resolve(new Blob([new Uint8Array(end - start)]));
      },
    };
    await expect(engine.transfer(request('doc', 10, undefined, source))).resolves.toMatchObject({ correlation_id: 'cid-doc' });
    expect(engine.failureCount).toBe(1);
    expect(service.seen).toHaveLength(1);
  });
});

describe('restarts', () => {
  it('restarts a failed transfer from chunk 1 with a fresh token, at most twice since start across batches', async () => {
    // Every file fails its first attempt once, then succeeds.
    const { engine, service, freshAccessToken } = engineWith(({ chunk, attempt }) => (chunk === 2 && attempt === 1 ? 500 : 200));
    const size = 2 * CHUNK_SIZE;
    await expect(engine.transfer(request('first', size))).resolves.toMatchObject({ correlation_id: 'cid-first' });
    await expect(engine.transfer(request('second', size))).resolves.toMatchObject({ correlation_id: 'cid-second' });
    const third = request('third', size);
    await expect(engine.transfer(third)).rejects.toThrow(TRANSFER_FAILED_ERROR);

    const first = service.seen.filter((s) => s.file === 'first');
    expect(first.map((s) => [s.chunk, s.token])).toEqual([
      [1, 'first-token'],
      [2, 'first-token'],
      [1, 'fresh-token'],
      [2, 'fresh-token'],
    ]);
    expect(freshAccessToken).toHaveBeenCalledTimes(2);
    expect(engine.failureCount).toBe(3);
    expect(third.reportException).toHaveBeenCalledTimes(1);
    expect(third.progress.remove).toHaveBeenCalledTimes(1);
    expect(engine.occupiedSlots).toBe(0);
  });

  it('does not restart a failed complete request', async () => {
    const { engine, service } = engineWith(() => 200, { complete: () => Promise.reject(new Error('409')) });
    await expect(engine.transfer(request('doc', 10))).rejects.toThrow(TRANSFER_FAILED_ERROR);
    expect(service.seen).toHaveLength(1);
    expect(engine.occupiedSlots).toBe(0);
  });
});

describe('concurrency', () => {
  it('keeps 4 chunk requests in flight, lowest numbers first', async () => {
    const { engine, service, answer } = gatedEngine(({ chunk }) => chunk);
    const done = engine.transfer(request('big', 6 * CHUNK_SIZE));
    await vi.waitFor(() => expect(service.seen.map((s) => s.chunk)).toEqual([1, 2, 3, 4]));
    answer(3);
    await vi.waitFor(() => expect(service.seen.map((s) => s.chunk)).toEqual([1, 2, 3, 4, 5]));
    for (const n of [1, 2, 4, 5]) answer(n);
    await vi.waitFor(() => expect(service.seen).toHaveLength(6));
    answer(6);
    await expect(done).resolves.toBeDefined();
  });

  it('runs at most 4 transfers at once; a fifth waits for a free slot', async () => {
    const { engine, service, answer } = gatedEngine(({ file }) => file);
    const transfers = ['a', 'b', 'c', 'd', 'e'].map((name) => engine.transfer(request(name, 10)));
    await vi.waitFor(() => expect(service.seen.map((s) => s.file)).toEqual(['a', 'b', 'c', 'd']));
    await new Promise((r) => setTimeout(r, 20));
    expect(service.seen).toHaveLength(4);
    answer('b');
    await vi.waitFor(() => expect(service.seen.map((s) => s.file)).toContain('e'));
    for (const name of ['a', 'c', 'd', 'e']) answer(name);
    await expect(Promise.all(transfers)).resolves.toHaveLength(5);
    expect(engine.occupiedSlots).toBe(0);
  });
});

describe('progress', () => {
  it('never goes down, is written at most every 500 ms, and not after success', async () => {
    vi.useFakeTimers();
    let current: { request: ChunkSendRequest; answer: ReturnType<typeof deferred<number>> } | undefined;
    const { engine } = engineWith(({ request: chunkRequest }) => {
      const answer = deferred<number>();
      current = { request: chunkRequest, answer };
      return answer.promise;
    });
    const progress = { set: vi.fn(), remove: vi.fn() };
    const done = engine.transfer(request('doc', 100, progress));
    await vi.advanceTimersByTimeAsync(0);

    current?.request.onProgress(0.5);
    await vi.advanceTimersByTimeAsync(600);
    current?.request.onProgress(0.9);
    current?.answer.resolve(503); // sent again from the start: its bytes count from 0
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(600);
    current?.request.onProgress(0.1);
    await vi.advanceTimersByTimeAsync(100);
    current?.request.onProgress(0.2);
    await vi.advanceTimersByTimeAsync(600);
    current?.answer.resolve(200);
    await expect(done).resolves.toBeDefined();
    await vi.advanceTimersByTimeAsync(2000);

    const percents = progress.set.mock.calls.map(([p]) => p as number);
    expect(percents[0]).toBe(47);
    expect(percents).toEqual([...percents].sort((a, b) => a - b));
    expect(Math.max(...percents)).toBeLessThanOrEqual(100);
    const writes = progress.set.mock.invocationCallOrder;
    expect(writes.every((order) => order < progress.remove.mock.invocationCallOrder[0])).toBe(true);
    expect(progress.remove).toHaveBeenCalledTimes(1);
  });
});

describe('empty files', () => {
  it('are refused at once without a request or a slot', async () => {
    const { engine, service } = engineWith(() => 200);
    await expect(engine.transfer(request('empty', 0))).rejects.toThrow(EMPTY_FILE_ERROR);
    expect(service.seen).toHaveLength(0);
    expect(engine.occupiedSlots).toBe(0);
  });
});

describe('files the desktop host sends', () => {
  function hostEngine(send: FileSender) {
    const service = storage(() => 200);
    const freshAccessToken = vi.fn(() => Promise.resolve('fresh-token'));
    const complete = vi.fn(() => Promise.resolve({ storage_key: 'key-1' }));
    const sendFile = vi.fn<FileSender>(send);
    const engine = new UploadEngine({ sendChunk: service.sendChunk, sendFile, complete, freshAccessToken, slotPollMs: 2, restartDelayMs: 1, progressIntervalMs: 0 });
    return { engine, service, sendFile, complete };
  }
  const hostSource = (path: string) => ({ ...slicedSource(), localPath: path });

  it('a file with a host path is handed to the host whole; its progress follows what the host reports', async () => {
    const size = 4 * CHUNK_SIZE;
    const { engine, service, sendFile, complete } = hostEngine(({ onProgress }) => {
      onProgress(0, CHUNK_SIZE);
      onProgress(2 * CHUNK_SIZE, CHUNK_SIZE);
      onProgress(size, 0);
      return Promise.resolve();
    });
    const progress = { set: vi.fn(), remove: vi.fn() };
    const source = hostSource('/home/ann/Desktop/doc.pdf');
    await expect(engine.transfer(request('doc', size, progress, source))).resolves.toEqual({ correlation_id: 'cid-doc', storage_key: 'key-1' });
    expect(sendFile).toHaveBeenCalledTimes(1);
    expect(sendFile.mock.calls[0][0]).toMatchObject({ uploadUrl: 'http://storage/files/doc/contents/', accessToken: 'first-token', path: '/home/ann/Desktop/doc.pdf' });
    expect(service.seen).toHaveLength(0);
    expect(source.reads).toHaveLength(0);
    expect(complete).toHaveBeenCalledWith('http://storage/files/doc/complete');
    // 95 % of the sent quarter, then half stored plus 95 % of a quarter, then all of it.
    expect(progress.set.mock.calls.map(([percent]) => percent as number)).toEqual([23, 73, 100]);
    expect(progress.remove).toHaveBeenCalled();
  });

  it('a host failure is a failed attempt: restarted with a fresh token within the budget; browser files still go by chunks', async () => {
    let calls = 0;
    const { engine, service, sendFile } = hostEngine(() => (++calls === 1 ? Promise.reject(new Error('chunk 2 failed with status 503')) : Promise.resolve()));
    await expect(engine.transfer(request('doc', 10, undefined, hostSource('/home/ann/doc.pdf')))).resolves.toMatchObject({ correlation_id: 'cid-doc' });
    expect(sendFile.mock.calls.map(([r]) => r.accessToken)).toEqual(['first-token', 'fresh-token']);
    expect(engine.failureCount).toBe(1);
    expect(engine.occupiedSlots).toBe(0);

    await engine.transfer(request('plain', 10));
    expect(sendFile).toHaveBeenCalledTimes(2);
    expect(service.seen.map((s) => s.file)).toEqual(['plain']);
  });
});

describe('resumed transfers', () => {
  const M = CHUNK_SIZE;
  function resumingEngine(status: () => Promise<unknown>, send?: FileSender) {
    const service = storage(() => 200);
    const uploadStatus = vi.fn(status);
    const complete = vi.fn(() => Promise.resolve({ storage_key: 'key-1' }));
    const sendFile = send ? vi.fn<FileSender>(send) : undefined;
    const engine = new UploadEngine({
      sendChunk: service.sendChunk,
      ...(sendFile ? { sendFile } : {}),
      complete,
      uploadStatus,
      freshAccessToken: () => Promise.resolve('fresh-token'),
      slotPollMs: 2,
      restartDelayMs: 1,
      progressIntervalMs: 0,
    });
    return { engine, service, uploadStatus, complete, sendFile };
  }
  const answer = (received: [number, number][], extra: Record<string, unknown> = {}) => () =>
    Promise.resolve({ contents_complete: false, chunk_size: M, total_chunks: 4, received, ...extra });
  const resumed = (name: string, size: number, source?: TransferFile['source']): TransferRequest => {
    const { accessToken: _none, ...rest } = request(name, size, undefined, source);
    return { ...rest, resumed: true };
  };

  it('sends only the chunks the service lacks, with a fresh token, and completes', async () => {
    const { engine, service, uploadStatus, complete } = resumingEngine(answer([[1, 2]]));
    const progress = { set: vi.fn(), remove: vi.fn() };
    await expect(engine.transfer({ ...resumed('doc', 4 * M + 7), progress })).resolves.toEqual({ correlation_id: 'cid-doc', storage_key: 'key-1' });
    expect(uploadStatus).toHaveBeenCalledWith('http://storage/files/doc/contents/');
    expect(service.seen.map((s) => [s.chunk, s.token])).toEqual([
      [3, 'fresh-token'],
      [4, 'fresh-token'],
    ]);
    expect(complete).toHaveBeenCalledTimes(1);
    // The stored half counts from the first write on.
    expect(progress.set.mock.calls[0][0]).toBeGreaterThanOrEqual(50);
  });

  it('hands the stored runs to the host for a local file', async () => {
    const { engine, sendFile } = resumingEngine(answer([[4, 4], [1, 1]]), () => Promise.resolve());
    await engine.transfer(resumed('doc', 4 * M, { ...slicedSource(), localPath: '/home/ann/doc.pdf' }));
    expect(sendFile?.mock.calls[0][0]).toMatchObject({ path: '/home/ann/doc.pdf', storedChunks: [[1, 1], [4, 4]], accessToken: 'fresh-token' });
  });

  it('only completes when every chunk is there already, or the contents are complete', async () => {
    for (const status of [answer([[1, 4]]), answer([], { contents_complete: true })]) {
      const { engine, service, complete } = resumingEngine(status);
      await expect(engine.transfer(resumed('doc', 4 * M))).resolves.toMatchObject({ storage_key: 'key-1' });
      expect(service.seen).toHaveLength(0);
      expect(complete).toHaveBeenCalledTimes(1);
    }
  });

  it('a status that cannot be had fails the attempt; the restart asks again', async () => {
    let asked = 0;
    const { engine, service } = resumingEngine(() => (++asked === 1 ? Promise.reject(new Error('Network Error')) : answer([[1, 3]])()));
    await engine.transfer(resumed('doc', 4 * M));
    expect(asked).toBe(2);
    expect(engine.failureCount).toBe(1);
    expect(service.seen.map((s) => s.chunk)).toEqual([4]);
  });

  it('a file the service refuses to tell about (deleted meanwhile) fails at once, spending no restart', async () => {
    const gone = Object.assign(new Error('Request failed with status code 404'), { response: { status: 404, data: { code: 'file-not-found' } } });
    const { engine, service, uploadStatus, complete } = resumingEngine(() => Promise.reject(gone));
    const resumedRequest = resumed('doc', 4 * M);
    await expect(engine.transfer(resumedRequest)).rejects.toThrow(TRANSFER_FAILED_ERROR);
    expect(uploadStatus).toHaveBeenCalledTimes(1);
    expect(engine.failureCount).toBe(0);
    expect(engine.occupiedSlots).toBe(0);
    expect(service.seen).toHaveLength(0);
    expect(complete).not.toHaveBeenCalled();
    expect(resumedRequest.reportException).toHaveBeenCalledWith(gone);
  });

  it('a transfer that is not resumed never asks, and sends everything', async () => {
    const { engine, service, uploadStatus } = resumingEngine(answer([[1, 3]]));
    await engine.transfer(request('doc', 4 * M));
    expect(uploadStatus).not.toHaveBeenCalled();
    expect(service.seen).toHaveLength(4);
  });
});

describe('the journal', () => {
  it('keeps each new transfer until it succeeds or fails for good; a resumed one is kept by its resumer', async () => {
    const events: string[] = [];
    const journal = {
      keep: (r: TransferRequest) => {
        events.push(`keep ${r.file.name}`);
        return () => events.push(`forget ${r.file.name}`);
      },
    };
    const service = storage(({ file }) => (file === 'bad' ? 500 : 200));
    const engine = new UploadEngine({
      sendChunk: service.sendChunk,
      complete: () => Promise.resolve({ storage_key: 'k' }),
      uploadStatus: () => Promise.resolve(null),
      freshAccessToken: () => Promise.resolve('fresh-token'),
      journal,
      slotPollMs: 2,
      restartDelayMs: 1,
    });
    const good = engine.transfer(request('good', 10));
    expect(events).toEqual(['keep good']);
    await good;
    await expect(engine.transfer(request('bad', 10))).rejects.toThrow(TRANSFER_FAILED_ERROR);
    await engine.transfer({ ...request('again', 10), resumed: true });
    expect(events).toEqual(['keep good', 'forget good', 'keep bad', 'forget bad']);
  });
});
