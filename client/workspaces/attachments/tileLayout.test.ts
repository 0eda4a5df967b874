import { describe, expect, it } from 'vitest';
import { hiddenUploadPercent, NARROW_TILE_BASE, tileLayout } from './tileLayout';

describe('tileLayout', () => {
  it.each([
    [0, 160, [], 0],
    [1, 160, [322], 0],
    [2, 160, [160, 160], 0],
    [3, 160, [106, 106, 214], 0],
    [4, 160, [160, 160, 160, 160], 0],
    [5, 160, [160, 160, 106, 106, 106], 0],
    [6, 160, [160, 160, 106, 106, 106], 1],
    [12, 160, [160, 160, 106, 106, 106], 7],
    [1, NARROW_TILE_BASE, [258], 0],
    [3, NARROW_TILE_BASE, [254 / 3, 254 / 3, 514 / 3], 0],
  ])('%i files on a base of %i', (count, base, sizes, hidden) => {
    expect(tileLayout(count, base)).toEqual({ sizes, hidden });
  });
});

describe('hiddenUploadPercent', () => {
  const progress = (entries: Record<string, number>) => (id: string) => entries[id];

  it('weights each hidden file by its size', () => {
    const files = [
      { correlation_id: 'a', size: 300 },
      { correlation_id: 'b', size: 100 },
    ];
    expect(hiddenUploadPercent(files, progress({ a: 50, b: 10 }))).toBe(40);
  });

  it('counts a file that has no progress entry as uploaded', () => {
    const files = [
      { correlation_id: 'a', size: 100 },
      { correlation_id: 'b', size: 100 },
    ];
    expect(hiddenUploadPercent(files, progress({ a: 0 }))).toBe(50);
  });

  it('is hidden when nothing is uploading and when every upload is at 100', () => {
    const files = [{ correlation_id: 'a', size: 100 }];
    expect(hiddenUploadPercent(files, progress({}))).toBeUndefined();
    expect(hiddenUploadPercent(files, progress({ a: 100 }))).toBeUndefined();
  });
});
