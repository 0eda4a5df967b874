// A copied password does not stay on the clipboard: 30 seconds later it is cleared, unless the user has
// copied something else since (that is theirs to keep) or the clipboard cannot be read to tell.

export const CLEAR_AFTER_MS = 30_000;

export interface ClipboardAccess {
  write(text: string): Promise<void>;
  /** The clipboard's text, or null when it cannot be read. */
  read(): Promise<string | null>;
}

/**
 * Writes `secret` and, `CLEAR_AFTER_MS` later, clears the clipboard if it still holds exactly that.
 * Resolves once written with whether the clearing is promised: only where the clipboard can be read
 * back, since clearing blindly could wipe what the user copied since.
 */
export async function copyAndClearLater(clipboard: ClipboardAccess, secret: string): Promise<boolean> {
  await clipboard.write(secret);
  if ((await clipboard.read()) !== secret) return false;
  setTimeout(() => {
    void (async () => {
      try {
        if ((await clipboard.read()) === secret) await clipboard.write('');
      } catch {
        // Nothing to recover: the clipboard keeps what it has.
      }
    })();
  }, CLEAR_AFTER_MS);
  return true;
}
