import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CloseRequestedEvent, TalvoHost } from '../core/host/bridge';
import { useSession } from '../core/session/session';
import { SERVICE_WAIT_CAP_MS } from './waitAtMost';

const presence = vi.hoisted(() => ({ setPresence: vi.fn((_muted: boolean) => Promise.resolve()) }));
vi.mock('./shellServices', () => presence);

const { usePresence } = await import('./usePresence');

type Listener = (payload: unknown) => unknown;

function installFakeHost() {
  const listeners = new Map<string, Listener[]>();
  const closeWindow = vi.fn(() => Promise.resolve());
  const host = {
    invoke: vi.fn(),
    listen: (event: string, callback: Listener) => {
      listeners.set(event, [...(listeners.get(event) ?? []), callback]);
      return () => listeners.set(event, (listeners.get(event) ?? []).filter((l) => l !== callback));
    },
    shell: { closeWindow },
  } as unknown as TalvoHost;
  window.__TALVO_HOST__ = host;
  const emit = (event: string, payload: unknown) => Promise.all((listeners.get(event) ?? []).map((l) => l(payload)));
  return { emit, closeWindow };
}

beforeEach(() => {
  presence.setPresence.mockReset().mockResolvedValue(undefined);
  useSession.setState({ signedIn: true });
  vi.spyOn(document, 'hasFocus').mockReturnValue(true);
});
afterEach(() => {
  cleanup();
  delete window.__TALVO_HOST__;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('presence', () => {
  it('reports idle after ten seconds without input and active again on the next key press', async () => {
    vi.useFakeTimers();
    renderHook(() => usePresence('wide'));

    await vi.advanceTimersByTimeAsync(9_999);
    expect(presence.setPresence).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(presence.setPresence).toHaveBeenLastCalledWith(false);

    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    expect(presence.setPresence).toHaveBeenLastCalledWith(true);
    expect(presence.setPresence).toHaveBeenCalledTimes(2);
  });

  it('input after idle while the window has no focus is no return; the next one with focus is', async () => {
    vi.useFakeTimers();
    renderHook(() => usePresence('wide'));
    await vi.advanceTimersByTimeAsync(10_000);
    vi.mocked(document.hasFocus).mockReturnValue(false);

    window.dispatchEvent(new PointerEvent('pointermove'));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(presence.setPresence.mock.calls).toEqual([[false]]);

    vi.mocked(document.hasFocus).mockReturnValue(true);
    window.dispatchEvent(new PointerEvent('pointerdown'));
    expect(presence.setPresence.mock.calls).toEqual([[false], [true]]);
  });

  it('keeps no idle timer in the narrow layout or while signed out', async () => {
    vi.useFakeTimers();
    renderHook(() => usePresence('narrow'));
    useSession.setState({ signedIn: false });
    renderHook(() => usePresence('wide'));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(presence.setPresence).not.toHaveBeenCalled();
  });

  it('inside the desktop shell: at the desk once signed in, then following the window focus', async () => {
    useSession.setState({ signedIn: false });
    const host = installFakeHost();
    renderHook(() => usePresence('wide'));
    expect(presence.setPresence).not.toHaveBeenCalled();
    act(() => useSession.setState({ signedIn: true }));
    await host.emit('window://focus-changed', false);
    await host.emit('window://focus-changed', true);
    expect(presence.setPresence.mock.calls).toEqual([[true], [false], [true]]);
  });

  it('closing while signed in sends muted false before the window closes, even when that fails', async () => {
    const host = installFakeHost();
    const order: string[] = [];
    renderHook(() => usePresence('wide'));
    presence.setPresence.mockImplementationOnce((muted) => {
      order.push(`presence ${muted}`);
      return Promise.reject(new Error('offline'));
    });
    host.closeWindow.mockImplementation(() => {
      order.push('close');
      return Promise.resolve();
    });

    const event: CloseRequestedEvent = { preventDefault: vi.fn() };
    await host.emit('window://close-requested', event);
    await vi.waitFor(() => expect(host.closeWindow).toHaveBeenCalled());

    expect(event.preventDefault).toHaveBeenCalled();
    expect(order).toEqual(['presence false', 'close']);
  });

  it('closes the window after a few seconds when the presence request is never answered', async () => {
    vi.useFakeTimers();
    const host = installFakeHost();
    renderHook(() => usePresence('wide'));
    presence.setPresence.mockImplementation(() => new Promise<void>(() => undefined));

    await host.emit('window://close-requested', { preventDefault: vi.fn() });
    await vi.advanceTimersByTimeAsync(SERVICE_WAIT_CAP_MS - 1);
    expect(host.closeWindow).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(host.closeWindow).toHaveBeenCalledTimes(1);
  });

  it('lets the window close at once when signed out', async () => {
    useSession.setState({ signedIn: false });
    const host = installFakeHost();
    renderHook(() => usePresence('wide'));
    const event: CloseRequestedEvent = { preventDefault: vi.fn() };
    await host.emit('window://close-requested', event);
    expect(event.preventDefault).not.toHaveBeenCalled();
    expect(presence.setPresence).not.toHaveBeenCalled();
  });
});
