// The chunked upload protocol shared by vault and workspace uploads: upload slots, chunk requests
// with retries, completion, restarts within a budget counted since start, and throttled progress.
// A transfer cut short by a restart of the interface goes on with the chunks the service lacks.
import { chunkForm, chunkParameters, chunkRanges, chunkUrl, type ChunkRange } from './chunkPlan';
import { parseUploadStatus, resumePlan, type ChunkRun } from './resumePlan';
import { throttle, type Throttled } from './throttle';
import { progressPercent, transferProgress, type ChunkProgress } from './transferProgress';
import type { UploadSource } from './uploadSource';

export const UPLOAD_SLOTS = 4;
export const CHUNK_REQUESTS_PER_TRANSFER = 4;
export const CHUNK_ATTEMPTS = 4;
/** Transfer failures since start that are restarted; the third and every later one is final. */
export const RESTARTED_FAILURES = 2;
const FAIL_AT_ONCE = new Set([400, 404, 415, 500, 501]);
const SUCCESS = new Set([200, 201]);
/**
 * Sent in the form only: every chunk of a file then has one URL, so the browser's preflight cache answers
 * for all but the first (the storage services read a parameter from the query, else from the form).
 */
const PER_CHUNK_PARAMETERS = new Set(['resumableChunkNumber', 'resumableCurrentChunkSize']);

export const EMPTY_FILE_ERROR = 'A file of 0 bytes cannot be uploaded.';
export const TRANSFER_FAILED_ERROR = 'file upload errored';

export interface TransferFile {
  /** The bytes, read one chunk's slice at a time as it is sent (or, for a host file, by the host). */
  source: Pick<UploadSource, 'slice' | 'localPath'>;
  name: string;
  type: string;
  size: number;
  correlationId: string;
}

export interface TransferProgressSink {
  set(percent: number): void;
  remove(): void;
}

export interface TransferRequest {
  /** Absent: a fresh one is asked for. */
  accessToken?: string;
  uploadUrl: string;
  completeUrl: string;
  file: TransferFile;
  progress: TransferProgressSink;
  reportException(error: unknown): void;
  /**
   * Begun before the interface last stopped: the service is asked which chunks it holds (on every
   * attempt), and only the others are sent.
   */
  resumed?: boolean;
}

export interface TransferResult {
  correlation_id: string;
  storage_key: string;
}

export interface ChunkSendRequest {
  url: string;
  accessToken: string;
  body: FormData;
  /** Part of the request body sent so far, 0 to 1. */
  onProgress: (sent: number) => void;
  signal: AbortSignal;
}

/** Resolves with the HTTP status, 0 when no answer came; rejects only when aborted. */
export type ChunkSender = (request: ChunkSendRequest) => Promise<number>;

export interface FileSendRequest {
  uploadUrl: string;
  accessToken: string;
  file: TransferFile;
  /** The host's local path of the file. */
  path: string;
  /** Chunks the service holds already: not sent, and counted as stored from the start. */
  storedChunks: ChunkRun[];
  /** Bytes of chunks stored, and bytes of unanswered chunks sent so far. */
  onProgress: (stored: number, sending: number) => void;
  signal: AbortSignal;
}

/**
 * Sends every chunk of a local file of the desktop host, with the protocol's retries, so that its bytes
 * never pass through the page. Resolves once all are stored; rejects when a chunk fails for good.
 */
export type FileSender = (request: FileSendRequest) => Promise<void>;

/** Where what a restart needs to go on with a transfer is kept while it runs. */
export interface TransferJournal {
  /** Keeps the transfer; the function returned forgets it (it succeeded, or failed for good). */
  keep(request: TransferRequest): () => void;
}

export interface UploadEngineDeps {
  sendChunk: ChunkSender;
  /** Where there is one, files with a host path go through it instead of chunk by chunk. */
  sendFile?: FileSender;
  /** The complete request; resolves with the service's answer. */
  complete(url: string): Promise<unknown>;
  /** For a resumed transfer: the service's account of the chunks it holds (GET on the chunk target). */
  uploadStatus?(uploadUrl: string): Promise<unknown>;
  /** Transfers begun here are kept there until they end, so that a restart can resume them. */
  journal?: TransferJournal;
  freshAccessToken(): Promise<string>;
  slotPollMs?: number;
  restartDelayMs?: number;
  progressIntervalMs?: number;
}

class ChunkFailure extends Error {
  constructor(
    readonly chunk: number,
    readonly status: number,
  ) {
    super(`chunk ${chunk} failed with status ${status}`);
  }
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The service refused to tell what it holds (the file is gone, or not the caller's): nothing to resume. */
class StatusRefused extends Error {
  constructor(readonly reason: unknown) {
    super('The storage service refused the upload status');
  }
}

function isRefusal(error: unknown): boolean {
  const status = (error as { response?: { status?: unknown } } | null)?.response?.status;
  return typeof status === 'number' && status >= 400 && status < 500 && status !== 408 && status !== 429;
}

/** One transfer's progress: never down, written at most once per interval, never after success. */
class ProgressReporter {
  private value = 0;
  private readonly write: Throttled<number>;
  private ended = false;

  constructor(
    private readonly sink: TransferProgressSink,
    intervalMs: number,
  ) {
    this.write = throttle((percent) => {
      if (!this.ended) sink.set(percent);
    }, intervalMs);
  }

  sample(chunks: ChunkProgress[]): void {
    if (this.ended) return;
    this.value = transferProgress(chunks, this.value);
    this.write(progressPercent(this.value));
  }

  /** A failed attempt writes nothing more; a restart samples again. */
  hold(): void {
    this.write.cancel();
  }

  end(): void {
    this.ended = true;
    this.write.cancel();
    this.sink.remove();
  }
}

interface ChunkState extends ChunkProgress {
  range: ChunkRange;
  lastSampleAt: number;
}

export class UploadEngine {
  private occupied = 0;
  private failures = 0;
  private readonly slotPollMs: number;
  private readonly restartDelayMs: number;
  private readonly progressIntervalMs: number;

  constructor(private readonly deps: UploadEngineDeps) {
    this.slotPollMs = deps.slotPollMs ?? 300;
    this.restartDelayMs = deps.restartDelayMs ?? 300;
    this.progressIntervalMs = deps.progressIntervalMs ?? 500;
  }

  get occupiedSlots(): number {
    return this.occupied;
  }

  get failureCount(): number {
    return this.failures;
  }

  /**
   * Uploads one file of at least 1 byte and completes it. A resumed transfer is kept by whoever
   * resumes it; any other is kept in the journal until it ends.
   */
  async transfer(request: TransferRequest): Promise<TransferResult> {
    if (!(request.file.size >= 1)) throw new Error(EMPTY_FILE_ERROR);
    const forget = request.resumed ? undefined : this.deps.journal?.keep(request);
    try {
      return await this.attempt(request, request.accessToken, new ProgressReporter(request.progress, this.progressIntervalMs));
    } finally {
      forget?.();
    }
  }

  /** Nothing is stored at the start of a new transfer; a resumed one asks the service (null: all of it is). */
  private async storedChunks(request: TransferRequest): Promise<ChunkRun[] | null> {
    if (!request.resumed) return [];
    let answer: unknown;
    try {
      answer = await this.deps.uploadStatus?.(request.uploadUrl);
    } catch (error) {
      throw isRefusal(error) ? new StatusRefused(error) : error;
    }
    const plan = resumePlan(request.file.size, parseUploadStatus(answer));
    return plan.kind === 'complete' ? null : plan.stored;
  }

  private async attempt(request: TransferRequest, token: string | undefined, progress: ProgressReporter): Promise<TransferResult> {
    await this.takeSlot();
    try {
      const accessToken = token ?? (await this.deps.freshAccessToken());
      const stored = await this.storedChunks(request);
      if (stored) await this.sendChunks(request, accessToken, progress, stored);
    } catch (error) {
      this.occupied--;
      // Not a failed transfer: there is nothing left to send, so no restart is spent on it.
      if (error instanceof StatusRefused) return this.fail(request, progress, error.reason);
      progress.hold();
      this.failures++;
      if (this.failures <= RESTARTED_FAILURES) {
        await sleep(this.restartDelayMs);
        return this.attempt(request, undefined, progress);
      }
      return this.fail(request, progress, error);
    }
    let answer: unknown;
    try {
      answer = await this.deps.complete(request.completeUrl);
    } catch (error) {
      this.occupied--;
      return this.fail(request, progress, error);
    }
    this.occupied--;
    const storageKey = (answer as { storage_key?: unknown } | null)?.storage_key;
    if (typeof storageKey !== 'string' && typeof storageKey !== 'number') {
      return this.fail(request, progress, new Error('The complete answer carried no storage_key'));
    }
    progress.end();
    return { correlation_id: request.file.correlationId, storage_key: String(storageKey) };
  }

  private fail(request: TransferRequest, progress: ProgressReporter, error: unknown): never {
    progress.end();
    request.reportException(error);
    throw new Error(TRANSFER_FAILED_ERROR);
  }

  private async takeSlot(): Promise<void> {
    while (this.occupied >= UPLOAD_SLOTS) await sleep(this.slotPollMs);
    this.occupied++;
  }

  /** Resolves when every chunk but the stored ones is stored; rejects at the first chunk that fails for good. */
  private sendChunks(request: TransferRequest, accessToken: string, progress: ProgressReporter, stored: ChunkRun[]): Promise<void> {
    const { file } = request;
    const path = file.source.localPath;
    if (this.deps.sendFile && path !== undefined) return this.sendThroughHost(this.deps.sendFile, request, accessToken, path, progress, stored);
    const ranges = chunkRanges(file.size);
    const isStored = (n: number) => stored.some(([first, last]) => first <= n && n <= last);
    const chunks: ChunkState[] = ranges.map((range) => ({
      range,
      status: isStored(range.number) ? 'done' : 'pending',
      share: (range.end - range.start) / file.size,
      sent: 0,
      lastSampleAt: -Infinity,
    }));
    const waiting = chunks.filter((chunk) => chunk.status === 'pending');
    const controller = new AbortController();

    return new Promise<void>((resolve, reject) => {
      let next = 0;
      let running = 0;
      let done = 0;
      let settled = false;

      const fail = (error: unknown) => {
        if (settled) return;
        settled = true;
        controller.abort();
        reject(error);
      };
      const launch = () => {
        while (!settled && running < CHUNK_REQUESTS_PER_TRANSFER && next < waiting.length) {
          const chunk = waiting[next++];
          running++;
          this.sendChunk(request, accessToken, chunk, chunks, ranges.length, controller, progress).then(() => {
            running--;
            done++;
            if (settled) return;
            if (done === waiting.length) {
              settled = true;
              resolve();
            } else {
              launch();
            }
          }, fail);
        }
      };
      launch();
    });
  }

  private async sendThroughHost(
    send: FileSender,
    request: TransferRequest,
    accessToken: string,
    path: string,
    progress: ProgressReporter,
    storedChunks: ChunkRun[],
  ): Promise<void> {
    const { file } = request;
    const controller = new AbortController();
    try {
      await send({
        uploadUrl: request.uploadUrl,
        accessToken,
        file,
        path,
        storedChunks,
        signal: controller.signal,
        // The same sum as chunk by chunk: stored chunks count whole, sent bytes of unanswered ones 95 %.
        onProgress: (stored, sending) =>
          progress.sample([
            { status: 'done', share: stored / file.size, sent: 0 },
            { status: 'running', share: sending / file.size, sent: 1 },
          ]),
      });
    } finally {
      controller.abort();
    }
  }

  private async sendChunk(
    request: TransferRequest,
    accessToken: string,
    chunk: ChunkState,
    chunks: ChunkState[],
    totalChunks: number,
    attempt: AbortController,
    progress: ProgressReporter,
  ): Promise<void> {
    const { file } = request;
    const { signal } = attempt;
    const parameters = chunkParameters(file, chunk.range, totalChunks);
    const url = chunkUrl(request.uploadUrl, parameters.filter(([name]) => !PER_CHUNK_PARAMETERS.has(name)));
    chunk.status = 'running';
    // Read once for all of the chunk's tries; only the slices of running chunks are held.
    const bytes = await file.source.slice(chunk.range.start, chunk.range.end);
    if (signal.aborted) throw new Error('aborted');
    for (let tries = 1; ; tries++) {
      chunk.status = 'running';
      chunk.sent = 0;
      const status = await this.deps.sendChunk({
        url,
        accessToken,
        body: chunkForm(bytes, file.name, parameters),
        signal,
        onProgress: (sent) => {
          chunk.sent = sent;
          if (signal.aborted) return;
          const now = Date.now();
          if (now - chunk.lastSampleAt < this.progressIntervalMs) return;
          chunk.lastSampleAt = now;
          progress.sample(chunks);
        },
      });
      if (signal.aborted) throw new Error('aborted');
      if (SUCCESS.has(status)) {
        chunk.status = 'done';
        progress.sample(chunks);
        return;
      }
      if (FAIL_AT_ONCE.has(status) || tries >= CHUNK_ATTEMPTS) {
        chunk.status = 'failed';
        // At once, so that no other chunk of this attempt reports progress after the failure.
        attempt.abort();
        throw new ChunkFailure(chunk.range.number, status);
      }
      chunk.status = 'pending';
    }
  }
}
