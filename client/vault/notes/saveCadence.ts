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

/** What changed since the last save was carried out; a field left out is not sent, so a change made elsewhere to it stays. */
export interface SaveRequest<D> {
  name?: string;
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
  /** Nothing changed here waits for its save: none pending, no title typed and not yet left. */
  settled(): boolean;
  /** The editor shows a version saved elsewhere: later changes are compared with that. */
  followed(document: D): void;
}

export function createSaveCadence<D>({ valueAtLoad, online, save }: SaveCadenceOptions<D>): SaveCadence<D> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  // What the waiting save carries; cleared once it runs.
  let waiting: SaveRequest<D> = {};
  let atLoad = valueAtLoad;
  // What the last save asked for holds: the value at load until the first change.
  let lastAsked: D = valueAtLoad;
  let titleDirty = false;

  const request = (change: SaveRequest<D>) => {
    clearTimeout(timer);
    waiting = { ...waiting, ...change };
    timer = setTimeout(() => {
      timer = undefined;
      const pending = waiting;
      waiting = {};
      save(pending);
    }, online() ? SAVE_DELAY_MS : OFFLINE_SAVE_DELAY_MS);
  };

  return {
    bodyChanged(next, name) {
      // Compared with what was last asked for rather than with the value at load: a change back to the
      // value at load replaces a waiting save, and after a save has run it is saved itself, so the
      // stored note always ends equal to what the editor shows.
      if (jsonEqual(next, lastAsked)) return false;
      const backWhileWaiting = timer !== undefined && jsonEqual(next, atLoad);
      lastAsked = next;
      // A title typed but not yet left goes along, so that it is not lost if the window closes first.
      request({ document: next, ...(titleDirty ? { name } : {}) });
      return !backWhileWaiting;
    },
    titleChanged() {
      titleDirty = true;
    },
    titleBlurred(name) {
      if (!titleDirty) return;
      titleDirty = false;
      request({ name });
    },
    settled: () => timer === undefined && !titleDirty,
    followed(document) {
      atLoad = document;
      lastAsked = document;
    },
  };
}
