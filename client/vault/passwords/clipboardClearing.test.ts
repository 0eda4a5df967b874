import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLEAR_AFTER_MS, clearAfterMs, copyAndClearLater, type ClipboardAccess } from './clipboardClearing';

/** A clipboard in memory; `comparable: false` is one whose contents cannot be told (a browser that refuses reading). */
function fakeClipboard(comparable = true) {
  const board = {
    text: 'before',
    write: vi.fn((text: string): Promise<void> => {
      board.text = text;
      return Promise.resolve();
    }),
    clearable: (text: string): Promise<boolean> => Promise.resolve(comparable && board.text === text),
    clearIfUnchanged: vi.fn((text: string): Promise<void> => {
      if (comparable && board.text === text) board.text = '';
      return Promise.resolve();
    }),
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
    expect(clipboard.clearIfUnchanged.mock.calls).toEqual([['s3cret']]);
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

  it('promises nothing and clears nothing where the clipboard cannot be compared', async () => {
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

describe('the delay from the build settings', () => {
  it.each([
    [undefined, 30_000],
    ['2', 2_000],
    ['45', 45_000],
    ['0', 30_000],
    ['-5', 30_000],
    ['1.5', 30_000],
    ['', 30_000],
    ['soon', 30_000],
    ['999999', 30_000],
  ])('%j seconds give %d ms', (seconds, ms) => {
    expect(clearAfterMs(seconds)).toBe(ms);
  });

  it('is 30 seconds in a build that does not set it', () => {
    expect(CLEAR_AFTER_MS).toBe(30_000);
  });
});
