import { describe, expect, it } from 'vitest';
import { CHUNK_SIZE } from './chunkPlan';
import { parseUploadStatus, resumePlan, type ResumePlan, type UploadStatus } from './resumePlan';

const M = CHUNK_SIZE;
const status = (received: [number, number][], totalChunks: number | null = 6, chunkSize: number | null = M): UploadStatus => ({
  contentsComplete: false,
  chunkSize,
  totalChunks,
  received,
});
const sendAll = (count: number): ResumePlan => ({ kind: 'send', stored: [], firstMissing: 1, missingChunks: count });

describe('resumePlan', () => {
  it.each<{ what: string; size: number; status: UploadStatus | null; plan: ResumePlan }>([
    { what: 'an unreadable answer: everything is sent', size: 6 * M, status: null, plan: sendAll(6) },
    { what: 'no chunk arrived yet', size: 6 * M, status: status([], null, null), plan: sendAll(6) },
    { what: 'cut after chunk 3', size: 6 * M, status: status([[1, 3]]), plan: { kind: 'send', stored: [[1, 3]], firstMissing: 4, missingChunks: 3 } },
    {
      what: 'cut with chunks of the next four in flight',
      size: 6 * M,
      status: status([[5, 5], [1, 3]]),
      plan: { kind: 'send', stored: [[1, 3], [5, 5]], firstMissing: 4, missingChunks: 2 },
    },
    { what: 'chunk 1 missing', size: 6 * M, status: status([[2, 6]]), plan: { kind: 'send', stored: [[2, 6]], firstMissing: 1, missingChunks: 1 } },
    { what: 'runs that meet or overlap are joined', size: 6 * M, status: status([[4, 5], [1, 2], [2, 3]]), plan: { kind: 'send', stored: [[1, 5]], firstMissing: 6, missingChunks: 1 } },
    { what: 'every chunk arrived, in pieces', size: 6 * M, status: status([[4, 6], [1, 3]]), plan: { kind: 'complete' } },
    { what: 'a last chunk of 2 MiB - 1 that arrived', size: 3 * M - 1, status: status([[1, 2]], 2), plan: { kind: 'complete' } },
    { what: 'contents already complete', size: 6 * M, status: { contentsComplete: true, chunkSize: null, totalChunks: null, received: [] }, plan: { kind: 'complete' } },
    { what: 'another chunk size: nothing counts', size: 6 * M, status: status([[1, 3]], 6, M / 2), plan: sendAll(6) },
    { what: 'another chunk count: nothing counts', size: 6 * M, status: status([[1, 3]], 7), plan: sendAll(6) },
    { what: 'numbers outside the plan are dropped', size: 6 * M, status: status([[0, 2], [6, 9]]), plan: { kind: 'send', stored: [[1, 2], [6, 6]], firstMissing: 3, missingChunks: 3 } },
  ])('$what', ({ size, status: given, plan }) => {
    expect(resumePlan(size, given)).toEqual(plan);
  });
});

describe('parseUploadStatus', () => {
  const answer = { file_id: 'f1', contents_complete: false, chunk_size: M, total_chunks: 6, received_chunks: 4, received: [[1, 3], [5, 5]] };

  it('reads the service answer', () => {
    expect(parseUploadStatus(answer)).toEqual({ contentsComplete: false, chunkSize: M, totalChunks: 6, received: [[1, 3], [5, 5]] });
    expect(parseUploadStatus({ ...answer, chunk_size: null, total_chunks: null, received: [] })).toMatchObject({ chunkSize: null, received: [] });
  });

  it.each([
    ['not an object', 'ok'],
    ['null', null],
    ['no received list', { ...answer, received: undefined }],
    ['no completion flag', { ...answer, contents_complete: 'no' }],
    ['a run of one number', { ...answer, received: [[1]] }],
    ['a run backwards', { ...answer, received: [[3, 1]] }],
    ['a negative number', { ...answer, received: [[-1, 2]] }],
    ['a fraction', { ...answer, received: [[1, 2.5]] }],
    ['a number in text', { ...answer, received: [['1', 2]] }],
    ['a chunk size in text', { ...answer, chunk_size: '1048576' }],
  ])('is null for %s', (_what, given) => {
    expect(parseUploadStatus(given)).toBeNull();
  });
});
