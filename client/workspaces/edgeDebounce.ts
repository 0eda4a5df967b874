// A debounce that acts on both edges: the first call runs at once; calls within `wait` ms of the
// previous one run once more, with the latest arguments, `wait` ms after the last of them.

export interface EdgeDebounced<A extends unknown[]> {
  (...args: A): void;
  cancel(): void;
}

export function edgeDebounce<A extends unknown[]>(action: (...args: A) => void, wait: number): EdgeDebounced<A> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: A | undefined;
  const expire = () => {
    timer = undefined;
    if (!pending) return;
    const args = pending;
    pending = undefined;
    action(...args);
  };
  const debounced = (...args: A) => {
    if (timer === undefined) {
      timer = setTimeout(expire, wait);
      action(...args);
      return;
    }
    pending = args;
    clearTimeout(timer);
    timer = setTimeout(expire, wait);
  };
  debounced.cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    pending = undefined;
  };
  return debounced;
}
