// What the page's hub connections receive: the events by name, and whether a connection is open past
// its handshake (the server's `{}`), after which every event published reaches the page.
import type { Page } from '@playwright/test';

export interface HubEvents {
  named(name: string): unknown[];
  /** A connection of the page has completed its handshake and is still open. */
  connected(): boolean;
  /** Resolves once `check` holds, checked now and after every frame and close. */
  until(check: () => boolean): Promise<void>;
}

export function recordHubEvents(page: Page): HubEvents {
  const seen: { target: string; payload: unknown }[] = [];
  let open = 0;
  let waiters: { check: () => boolean; resolve: () => void }[] = [];
  const changed = () => {
    const done = waiters.filter((waiter) => waiter.check());
    waiters = waiters.filter((waiter) => !done.includes(waiter));
    for (const waiter of done) waiter.resolve();
  };
  page.on('websocket', (socket) => {
    let handshaken = false;
    socket.on('framereceived', ({ payload }) => {
      for (const message of String(payload).split('\u001e')) {
        if (!message) continue;
        try {
          const parsed = JSON.parse(message) as { type?: number; target?: string; arguments?: unknown[] };
          if (!handshaken && message === '{}') {
            handshaken = true;
            open += 1;
          }
          if (parsed.type === 1 && parsed.target) seen.push({ target: parsed.target, payload: parsed.arguments?.[0] });
        } catch {
          // not a hub message
        }
      }
      changed();
    });
    socket.on('close', () => {
      if (handshaken) open -= 1;
      changed();
    });
  });
  return {
    named: (name) => seen.filter((e) => e.target === name).map((e) => e.payload),
    connected: () => open > 0,
    until: (check) => (check() ? Promise.resolve() : new Promise((resolve) => waiters.push({ check, resolve }))),
  };
}
