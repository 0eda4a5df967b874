// When the editor saves: changes wait 500 ms (499 ms offline) and a later one replaces the waiting one.

export const SAVE_DELAY_MS = 500;
export const OFFLINE_SAVE_DELAY_MS = 499;

/** JSON values compared by content; shared subtrees (as the editor keeps them) are not walked. */
export function jsonEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  const recordA = a as Record<string, unknown>;
  const recordB = b as Record<string, unknown>;
  return keysA.every((key) => Object.hasOwn(recordB, key) && jsonEqual(recordA[key], recordB[key]));
}

export interface SaveRequest<D> {
  name: string;
  /** The editor's document once its body has been changed; until then the stored content stays. */
  document?: D;
}

export interface SaveCadenceOptions<D> {
  valueAtLoad: D;
  online: () => boolean;
  save: (request: SaveRequest<D>) => void;
}

export interface SaveCadence<D> {
  /** A body change; true when it moves the "Auto-saved at" time. */
  bodyChanged(document: D, name: string): boolean;
  /** The title field lost the focus; a changed title asks for a save. */
  titleBlurred(name: string): void;
  titleChanged(): void;
}

export function createSaveCadence<D>({ valueAtLoad, online, save }: SaveCadenceOptions<D>): SaveCadence<D> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let document: D | undefined;
  // What the last save asked for holds: the value at load until the first change.
  let lastAsked: D = valueAtLoad;
  let titleDirty = false;

  const request = (name: string) => {
    clearTimeout(timer);
    const pending: SaveRequest<D> = document === undefined ? { name } : { name, document };
    timer = setTimeout(() => {
      timer = undefined;
      save(pending);
    }, online() ? SAVE_DELAY_MS : OFFLINE_SAVE_DELAY_MS);
  };

  return {
    bodyChanged(next, name) {
      // Compared with what was last asked for rather than with the value at load: a change back to the
      // value at load replaces a waiting save, and after a save has run it is saved itself, so the
      // stored note always ends equal to what the editor shows.
      if (jsonEqual(next, lastAsked)) return false;
      const backWhileWaiting = timer !== undefined && jsonEqual(next, valueAtLoad);
      document = next;
      lastAsked = next;
      request(name);
      return !backWhileWaiting;
    },
    titleChanged() {
      titleDirty = true;
    },
    titleBlurred(name) {
      if (!titleDirty) return;
      titleDirty = false;
      request(name);
    },
  };
}
