import { describe, expect, it } from 'vitest';
import { CHUNK_SIZE, chunkForm, chunkParameters, chunkRanges, chunkUrl, resumableIdentifier } from './chunkPlan';
import { transferProgress } from './transferProgress';

const MiB = CHUNK_SIZE;

describe('chunking', () => {
  it.each([
    { size: 1, lengths: [1] },
    { size: MiB - 1, lengths: [MiB - 1] },
    { size: MiB, lengths: [MiB] },
    { size: 2 * MiB - 1, lengths: [2 * MiB - 1] },
    { size: 2 * MiB, lengths: [MiB, MiB] },
    { size: 5.5 * MiB, lengths: [MiB, MiB, MiB, MiB, 1.5 * MiB] },
  ])('$size bytes → $lengths.length chunk(s)', ({ size, lengths }) => {
    const ranges = chunkRanges(size);
    expect(ranges.map((r) => r.end - r.start)).toEqual(lengths);
    expect(ranges.map((r) => r.number)).toEqual(lengths.map((_, i) => i + 1));
    expect(ranges.at(-1)?.end).toBe(size);
    ranges.slice(1).forEach((r, i) => expect(r.start).toBe(ranges[i]?.end));
  });
});

describe('chunk request', () => {
  const file = { name: 'report final.pdf', type: 'application/pdf', size: 2048 };

  it('names the file by size and its safe characters', () => {
    expect(resumableIdentifier(2048, 'report final.pdf')).toBe('2048-reportfinalpdf');
    expect(resumableIdentifier(5, 'a_b-c (1)!.tar.gz')).toBe('5-a_b-c1targz');
  });

  it('sends the nine parameters in order, URL-encoded, and the chunk as the last form part', () => {
    const [range] = chunkRanges(file.size);
    const parameters = chunkParameters(file, range, 1);
    expect(chunkUrl('http://h/vault-files/files/7/contents/', parameters)).toBe(
      'http://h/vault-files/files/7/contents/?resumableChunkNumber=1&resumableChunkSize=1048576&resumableCurrentChunkSize=2048' +
        '&resumableTotalSize=2048&resumableType=application%2Fpdf&resumableIdentifier=2048-reportfinalpdf' +
        '&resumableFilename=report%20final.pdf&resumableRelativePath=report%20final.pdf&resumableTotalChunks=1',
    );
    const form = chunkForm(new Blob([new Uint8Array(2048)], { type: 'application/pdf' }), file.name, parameters);
    const entries = [...form.entries()];
    expect(entries.map(([name]) => name)).toEqual([...parameters.map(([name]) => name), 'file']);
    // (The test DOM drops the part's file name; browsers send it.)
    const part = entries.at(-1)?.[1] as File;
    expect(part.size).toBe(2048);
    expect(part.type === '' || part.type === 'application/octet-stream').toBe(true);
  });
});

describe('transfer progress', () => {
  it('counts a running chunk at 95 % of what it has sent, and done and failed chunks whole', () => {
    expect(
      transferProgress([
        { status: 'done', share: 0.5, sent: 1 },
        { status: 'running', share: 0.5, sent: 0.5 },
      ]),
    ).toBeCloseTo(0.5 + 0.5 * 0.95 * 0.5);
    expect(transferProgress([{ status: 'pending', share: 1, sent: 0.7 }])).toBe(0);
  });

  it('is 1 once a chunk has failed or the sum passes 0.99999, and never below the previous value', () => {
    expect(transferProgress([{ status: 'failed', share: 0.1, sent: 0 }, { status: 'pending', share: 0.9, sent: 0 }])).toBe(1);
    expect(transferProgress([{ status: 'done', share: 0.999995, sent: 1 }])).toBe(1);
    expect(transferProgress([{ status: 'pending', share: 1, sent: 0 }], 0.4)).toBe(0.4);
  });
});
