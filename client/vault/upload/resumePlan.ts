// Where an upload cut short by a restart goes on: from the storage service's account of the chunks it
// holds (GET on the chunk target) to the chunks still to send.
import { CHUNK_SIZE, chunkRanges } from './chunkPlan';

/** Chunks `first` to `last`, 1-based, both included. */
export type ChunkRun = [first: number, last: number];

export interface UploadStatus {
  contentsComplete: boolean;
  /** Absent while the service has no chunk of the file. */
  chunkSize: number | null;
  totalChunks: number | null;
  received: ChunkRun[];
}

export type ResumePlan =
  /** Every chunk is there: only the complete request is left. */
  | { kind: 'complete' }
  /** Send all but `stored`; `firstMissing` is where the upload goes on. */
  | { kind: 'send'; stored: ChunkRun[]; firstMissing: number; missingChunks: number };

const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;

/** The service's answer, or null when it is not one (then nothing is taken as stored). */
export function parseUploadStatus(answer: unknown): UploadStatus | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { contents_complete: complete, chunk_size: chunkSize, total_chunks: totalChunks, received } = answer as Record<string, unknown>;
  if (typeof complete !== 'boolean' || !Array.isArray(received)) return null;
  if (!(chunkSize === null || isCount(chunkSize)) || !(totalChunks === null || isCount(totalChunks))) return null;
  const runs: ChunkRun[] = [];
  for (const run of received) {
    if (!Array.isArray(run) || run.length !== 2 || !isCount(run[0]) || !isCount(run[1]) || run[0] > run[1]) return null;
    runs.push([run[0], run[1]]);
  }
  return { contentsComplete: complete, chunkSize, totalChunks, received: runs };
}

/** Runs sorted, cut to 1..count and joined where they meet or overlap. */
function joinedRuns(runs: readonly ChunkRun[], count: number): ChunkRun[] {
  const sorted = runs
    .map(([first, last]): ChunkRun => [Math.max(first, 1), Math.min(last, count)])
    .filter(([first, last]) => first <= last)
    .sort((a, b) => a[0] - b[0]);
  const joined: ChunkRun[] = [];
  for (const [first, last] of sorted) {
    const previous = joined[joined.length - 1];
    if (previous && first <= previous[1] + 1) previous[1] = Math.max(previous[1], last);
    else joined.push([first, last]);
  }
  return joined;
}

/**
 * What to send of a file of `size` bytes (cut as chunkRanges cuts it) given the service's status. A
 * status that does not fit this plan (another chunk size or count, or none) counts nothing as stored.
 */
export function resumePlan(size: number, status: UploadStatus | null): ResumePlan {
  const count = chunkRanges(size).length;
  if (status?.contentsComplete) return { kind: 'complete' };
  const fits = status !== null && status.chunkSize === CHUNK_SIZE && status.totalChunks === count;
  const stored = fits ? joinedRuns(status.received, count) : [];
  const held = stored.reduce((sum, [first, last]) => sum + last - first + 1, 0);
  if (held === count) return { kind: 'complete' };
  const firstMissing = stored[0]?.[0] === 1 ? stored[0][1] + 1 : 1;
  return { kind: 'send', stored, firstMissing, missingChunks: count - held };
}
