// A copied password does not stay on the clipboard: 30 seconds later it is cleared, unless the user has
// copied something else since (that is theirs to keep) or it cannot be told whether they have.
import { settings } from '../../core/settings/settings';

const DEFAULT_CLEAR_AFTER_MS = 30_000;

/** The delay in whole seconds from the build's settings (the window tests shorten it), else 30 s. */
export function clearAfterMs(seconds: string | undefined): number {
  return seconds !== undefined && /^[1-9]\d{0,4}$/.test(seconds) ? Number(seconds) * 1000 : DEFAULT_CLEAR_AFTER_MS;
}

export const CLEAR_AFTER_MS = clearAfterMs(settings.PASSWORD_CLIPBOARD_CLEAR_SECONDS);

export interface ClipboardAccess {
  write(text: string): Promise<void>;
  /** Whether `clearIfUnchanged` can tell that the clipboard holds `text`. */
  clearable(text: string): Promise<boolean>;
  /** Empties the clipboard if it still holds exactly `text`. */
  clearIfUnchanged(text: string): Promise<void>;
}

/**
 * Writes `secret` and, `CLEAR_AFTER_MS` later, clears the clipboard if it still holds exactly that. Resolves
 * once written with whether the clearing is promised: only where the clipboard can be compared, since
 * clearing blindly could wipe what the user copied since.
 */
export async function copyAndClearLater(clipboard: ClipboardAccess, secret: string): Promise<boolean> {
  await clipboard.write(secret);
  if (!(await clipboard.clearable(secret))) return false;
  setTimeout(() => {
    // Nothing to recover from a failure: the clipboard keeps what it has.
    clipboard.clearIfUnchanged(secret).catch(() => undefined);
  }, CLEAR_AFTER_MS);
  return true;
}
