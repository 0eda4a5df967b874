import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLEAR_AFTER_MS, copyAndClearLater, type ClipboardAccess } from './clipboardClearing';

/** A clipboard in memory; `readable: false` is one that cannot be read back. */
function fakeClipboard(readable = true) {
  const board = {
    text: 'before',
    write: vi.fn((text: string): Promise<void> => {
      board.text = text;
      return Promise.resolve();
    }),
    read: vi.fn((): Promise<string | null> => Promise.resolve(readable ? board.text : null)),
  };
  return board satisfies ClipboardAccess;
}

describe('a copied password is cleared from the clipboard', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('after 30 seconds, not a moment before', async () => {
    const clipboard = fakeClipboard();
    expect(await copyAndClearLater(clipboard, 's3cret')).toBe(true);
    expect(clipboard.text).toBe('s3cret');
    await vi.advanceTimersByTimeAsync(CLEAR_AFTER_MS - 1);
    expect(clipboard.text).toBe('s3cret');
    await vi.advanceTimersByTimeAsync(1);
    expect(clipboard.text).toBe('');
  });

  it('unless the user copied something else meanwhile', async () => {
    const clipboard = fakeClipboard();
    await copyAndClearLater(clipboard, 's3cret');
    await vi.advanceTimersByTimeAsync(10_000);
    clipboard.text = 'a note of mine';
    await vi.advanceTimersByTimeAsync(CLEAR_AFTER_MS);
    expect(clipboard.text).toBe('a note of mine');
    expect(clipboard.write).toHaveBeenCalledTimes(1);
  });

  it('a second copy is cleared 30 seconds after itself; the first copy’s timer leaves it alone', async () => {
    const clipboard = fakeClipboard();
    await copyAndClearLater(clipboard, 'first');
    await vi.advanceTimersByTimeAsync(20_000);
    await copyAndClearLater(clipboard, 'second');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(clipboard.text).toBe('second');
    await vi.advanceTimersByTimeAsync(20_000);
    expect(clipboard.text).toBe('');
  });

  it('promises nothing and clears nothing where the clipboard cannot be read back', async () => {
    const clipboard = fakeClipboard(false);
    expect(await copyAndClearLater(clipboard, 's3cret')).toBe(false);
    await vi.advanceTimersByTimeAsync(2 * CLEAR_AFTER_MS);
    expect(clipboard.text).toBe('s3cret');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a failed write rejects and schedules nothing', async () => {
    const clipboard = fakeClipboard();
    clipboard.write.mockRejectedValueOnce(new Error('denied'));
    await expect(copyAndClearLater(clipboard, 's3cret')).rejects.toThrow('denied');
    expect(vi.getTimerCount()).toBe(0);
  });
});
