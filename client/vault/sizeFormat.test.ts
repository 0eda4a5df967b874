import { describe, expect, it } from 'vitest';
import { formatSize } from './sizeFormat';

describe('size format', () => {
  it.each([
    [0, 2, '0 B'],
    [0.5, 2, '0.5 B'],
    [999, 2, '999 B'],
    [1000, 2, '1 kB'],
    [1536, 2, '1.54 kB'],
    [5_767_168, 2, '5.77 MB'],
    [5_767_168, 1, '5.8 MB'],
    [1e9, 2, '1 GB'],
    [1.5e27, 2, '1,500 YB'],
    [undefined, 2, '0 B'],
  ])('%s bytes, %s digits → %s', (bytes, digits, text) => expect(formatSize(bytes, digits, 'en-US')).toBe(text));
});
