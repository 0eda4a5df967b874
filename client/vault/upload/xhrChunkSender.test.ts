import { afterEach, describe, expect, it, vi } from 'vitest';
import { xhrChunkSender } from './xhrChunkSender';

/** An XMLHttpRequest whose outcome the test decides. */
class FakeXhr extends EventTarget {
  static made: FakeXhr[] = [];
  readonly upload = new EventTarget();
  status = 0;
  withCredentials = true;
  aborts = 0;
  constructor() {
    super();
    FakeXhr.made.push(this);
  }
  open(): void {}
  setRequestHeader(): void {}
  send(): void {}
  abort(): void {
    this.aborts++;
    this.dispatchEvent(new Event('abort'));
  }
  answer(status: number): void {
    this.status = status;
    this.dispatchEvent(new Event(status ? 'load' : 'error'));
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  FakeXhr.made = [];
});

/** The abort listeners a signal holds, counted through its add/remove calls. */
function countedSignal() {
  const controller = new AbortController();
  const { signal } = controller;
  const held = new Set<unknown>();
  const add = signal.addEventListener.bind(signal);
  const remove = signal.removeEventListener.bind(signal);
  vi.spyOn(signal, 'addEventListener').mockImplementation((type, listener, options) => {
    held.add(listener);
    add(type, listener, options);
  });
  vi.spyOn(signal, 'removeEventListener').mockImplementation((type, listener, options) => {
    held.delete(listener);
    remove(type, listener, options);
  });
  return { controller, signal, held };
}

const send = (signal: AbortSignal) => xhrChunkSender({ url: 'http://s/c', accessToken: 't', body: new FormData(), onProgress: () => undefined, signal });

describe('the XMLHttpRequest chunk sender', () => {
  it.each([
    { outcome: 'answered 200', status: 200, settles: 200 },
    { outcome: 'answered 503', status: 503, settles: 503 },
    { outcome: 'a network error', status: 0, settles: 0 },
  ])('leaves no abort listener on the signal after $outcome, and a later abort touches no settled request', async ({ status, settles }) => {
    vi.stubGlobal('XMLHttpRequest', FakeXhr);
    const { controller, signal, held } = countedSignal();
    for (let i = 0; i < 3; i++) {
      const sent = send(signal);
      FakeXhr.made[i]?.answer(status);
      await expect(sent).resolves.toBe(settles);
    }
    expect(held.size).toBe(0);
    controller.abort();
    expect(FakeXhr.made.map((x) => x.aborts)).toEqual([0, 0, 0]);
  });

  it('an abort of the signal aborts the running request, rejects it and leaves no listener', async () => {
    vi.stubGlobal('XMLHttpRequest', FakeXhr);
    const { controller, signal, held } = countedSignal();
    const sent = send(signal);
    controller.abort();
    await expect(sent).rejects.toMatchObject({ name: 'AbortError' });
    expect(FakeXhr.made[0]?.aborts).toBe(1);
    expect(held.size).toBe(0);
  });
});
