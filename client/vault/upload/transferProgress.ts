// The progress of one transfer, from the states of its chunks.

export type ChunkStatus = 'pending' | 'running' | 'done' | 'failed';

export interface ChunkProgress {
  status: ChunkStatus;
  /** The chunk's part of the file, 0 to 1. */
  share: number;
  /** For a running chunk: the part of its request body sent so far, 0 to 1. */
  sent: number;
}

/** A running chunk has no answer yet; until it has one its share counts 95 %. */
const UNANSWERED_FACTOR = 0.95;

export function chunkCompletion(chunk: ChunkProgress): number {
  switch (chunk.status) {
    case 'done':
    case 'failed':
      return chunk.share;
    case 'pending':
      return 0;
    case 'running':
      return chunk.share * UNANSWERED_FACTOR * Math.min(Math.max(chunk.sent, 0), 1);
  }
}

/** 1 as soon as a chunk has failed or the sum passes 0.99999; never below `previous`. */
export function transferProgress(chunks: ChunkProgress[], previous = 0): number {
  let sum = 0;
  for (const chunk of chunks) {
    if (chunk.status === 'failed') return 1;
    sum += chunkCompletion(chunk);
  }
  return Math.max(previous, sum > 0.99999 ? 1 : sum);
}

export function progressPercent(progress: number): number {
  return Math.floor(100 * progress);
}
