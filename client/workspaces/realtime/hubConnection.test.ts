// @vitest-environment happy-dom
import type { HubConnection } from '@microsoft/signalr';
import axios from 'axios';
import { describe, expect, it, vi } from 'vitest';
import { fakeAdapter } from '../../test/fakeAdapter';
import { RealtimeHub, type WSConnectionParams } from './hubConnection';

/** A hub connection that keeps its handlers like the real one: several per name until `off`. */
function fakeConnection(start: () => Promise<void> = () => Promise.resolve()) {
  const handlers = new Map<string, ((payload: unknown) => void)[]>();
  const reconnected: (() => void)[] = [];
  const connection = {
    onreconnected: vi.fn((callback: () => void) => reconnected.push(callback)),
    /** The hub client's automatic reconnection succeeding. */
    reconnect: () => reconnected.forEach((callback) => callback()),
    start: vi.fn(start),
    stop: vi.fn(() => Promise.resolve()),
    on: vi.fn((name: string, handler: (payload: unknown) => void) => handlers.set(name, [...(handlers.get(name) ?? []), handler])),
    off: vi.fn((name: string) => handlers.delete(name)),
    emit: (name: string, payload: unknown) => handlers.get(name)?.forEach((h) => h(payload)),
    handlerCount: (name: string) => handlers.get(name)?.length ?? 0,
  };
  return connection;
}

function setUp(options: { negotiate?: 'ok' | 'fail'; start?: () => Promise<void> } = {}) {
  const { adapter, seen } = fakeAdapter(() =>
    options.negotiate === 'fail' ? { status: 500 } : { status: 200, data: { url: 'http://hub.test/hub', accessToken: 'hub-token' } },
  );
  let flag = false;
  const connections: ReturnType<typeof fakeConnection>[] = [];
  const builtWith: WSConnectionParams[] = [];
  const hub = new RealtimeHub(
    'http://realtime.test',
    axios.create({ adapter }),
    { get: () => flag, set: (v) => (flag = v) },
    (params) => {
      builtWith.push(params);
      const connection = fakeConnection(options.start);
      connections.push(connection);
      return Promise.resolve(connection as unknown as HubConnection);
    },
  );
  return { hub, seen, connections, builtWith, flag: () => flag };
}

describe('real-time hub connection', () => {
  it('negotiates, starts the connection with the negotiated parameters and marks it initialised', async () => {
    localStorage.setItem('access_token', 'session-token');
    const { hub, seen, builtWith, flag } = setUp();
    await hub.connect();
    expect(seen[0]).toMatchObject({ method: 'POST', url: 'http://realtime.test/negotiate', authorization: 'Bearer session-token' });
    expect(builtWith).toEqual([{ url: 'http://hub.test/hub', accessToken: 'hub-token' }]);
    expect(flag()).toBe(true);
    localStorage.clear();
  });

  it.each([
    ['negotiation', { negotiate: 'fail' as const }],
    ['start', { start: () => Promise.reject(new Error('refused')) }],
  ])('swallows a failed %s and leaves the flag false and no connection', async (_label, options) => {
    const { hub, flag } = setUp(options);
    await expect(hub.connect()).resolves.toBeUndefined();
    expect(flag()).toBe(false);
    hub.on('x', () => undefined);
    await hub.ensureConnection();
  });

  it('keeps at most one handler per event name', async () => {
    const { hub, connections } = setUp();
    await hub.connect();
    const first = vi.fn();
    const second = vi.fn();
    hub.on('user-profile-updated', first);
    hub.on('user-profile-updated', second);
    connections[0]?.emit('user-profile-updated', { user_id: 'u1' });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith({ user_id: 'u1' });
    hub.off('user-profile-updated');
    expect(connections[0]?.handlerCount('user-profile-updated')).toBe(0);
  });

  it('renews by stopping the old connection and starting a new one, flag false in between', async () => {
    const { hub, connections, flag } = setUp();
    await hub.connect();
    const renewal = hub.renew();
    expect(flag()).toBe(false);
    await renewal;
    await hub.renew();
    expect(connections).toHaveLength(3);
    expect(connections[0]?.stop).toHaveBeenCalled();
    expect(connections[1]?.stop).toHaveBeenCalled();
    expect(flag()).toBe(true);
    hub.on('e', () => undefined);
    expect(connections[2]?.handlerCount('e')).toBe(1);
    expect(connections[1]?.handlerCount('e')).toBe(0);
  });

  it('ensureConnection reuses an existing connection and connects when there is none', async () => {
    const { hub, connections, flag } = setUp();
    await hub.ensureConnection();
    expect(connections).toHaveLength(1);
    await hub.disconnect();
    expect(flag()).toBe(false);
    expect(connections[0]?.stop).toHaveBeenCalled();
    await hub.ensureConnection();
    await hub.ensureConnection();
    expect(connections).toHaveLength(2);
    expect(flag()).toBe(true);
  });

  it('tells its listeners when the current connection comes back by itself, not when a replaced one does', async () => {
    const { hub, connections } = setUp();
    const listener = vi.fn();
    const stop = hub.onReconnected(listener);
    await hub.connect();
    connections[0]?.reconnect();
    expect(listener).toHaveBeenCalledTimes(1);
    await hub.renew();
    connections[0]?.reconnect();
    expect(listener).toHaveBeenCalledTimes(1);
    connections[1]?.reconnect();
    expect(listener).toHaveBeenCalledTimes(2);
    stop();
    connections[1]?.reconnect();
    expect(listener).toHaveBeenCalledTimes(2);
  });

  it('drops a connection that finished starting after a newer renewal', async () => {
    let releaseFirst!: () => void;
    let calls = 0;
    const { hub, connections } = setUp({
      start: () => (++calls === 1 ? new Promise<void>((r) => (releaseFirst = r)) : Promise.resolve()),
    });
    const slow = hub.connect();
    await new Promise((r) => setTimeout(r, 0));
    await hub.refreshWebsocketConnection();
    releaseFirst();
    await slow;
    expect(connections[0]?.stop).toHaveBeenCalled();
    hub.on('e', () => undefined);
    expect(connections[1]?.handlerCount('e')).toBe(1);
  });
});
