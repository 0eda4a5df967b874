export interface Throttled<T> {
  (value: T): void;
  /** Drops a pending trailing call. */
  cancel(): void;
}

/** At most one call per `intervalMs`: the first of a burst at once, the last one when the interval ends. */
export function throttle<T>(fn: (value: T) => void, intervalMs: number): Throttled<T> {
  let last = -Infinity;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: { value: T } | undefined;

  const fire = (value: T) => {
    last = Date.now();
    fn(value);
  };
  const throttled = ((value: T) => {
    const wait = last + intervalMs - Date.now();
    if (wait <= 0 && timer === undefined) {
      fire(value);
      return;
    }
    pending = { value };
    timer ??= setTimeout(() => {
      timer = undefined;
      const next = pending;
      pending = undefined;
      if (next) fire(next.value);
    }, Math.max(wait, 0));
  }) as Throttled<T>;
  throttled.cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    pending = undefined;
  };
  return throttled;
}
