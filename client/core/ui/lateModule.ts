// Code the first screen can do without: fetched once its frame has painted, or earlier when asked for.
import { useEffect, useSyncExternalStore } from 'react';

/** Calls back after the first paint: requested in the frame that paints, run in the task after it. */
export function afterFirstPaint(run: () => void): () => void {
  let timer: number | undefined;
  const frame = requestAnimationFrame(() => {
    timer = window.setTimeout(run, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    window.clearTimeout(timer);
  };
}

export interface LateModule<T> {
  /** Imports the module once; a failed import is tried again by the next call. */
  load: () => Promise<T>;
  /** The module once it has arrived. */
  current: () => T | undefined;
  /** Calls the listener when the module arrives; returns the unsubscriber. */
  subscribe: (listener: () => void) => () => void;
}

export function lateModule<T>(importModule: () => Promise<T>): LateModule<T> {
  let module: T | undefined;
  let loading: Promise<T> | undefined;
  const listeners = new Set<() => void>();
  return {
    load: () =>
      (loading ??= importModule().then(
        (loaded) => {
          module = loaded;
          for (const listener of listeners) listener();
          return loaded;
        },
        (error: unknown) => {
          loading = undefined;
          throw error;
        },
      )),
    current: () => module,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/**
 * The module once it is in, rendering again when it arrives. Asks for it after the first paint; a
 * failed import is left to the next mount or caller.
 */
export function useLateModule<T>(module: LateModule<T>): T | undefined {
  const current = useSyncExternalStore(module.subscribe, module.current);
  const loaded = current !== undefined;
  useEffect(() => {
    if (loaded) return;
    return afterFirstPaint(() => void module.load().catch(() => undefined));
  }, [loaded, module]);
  return current;
}
