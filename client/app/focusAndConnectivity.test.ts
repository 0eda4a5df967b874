// @vitest-environment happy-dom
import { onlineManager } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifyTokenSetChange, writeTokenSet } from '../core/session/tokens';
import { RECONNECT_SYNC_DELAY_MS, watchFocusAndConnectivity } from './focusAndConnectivity';

function clearTokenSet() {
  localStorage.clear();
  notifyTokenSetChange();
}

let online = true;
let stop: () => void = () => undefined;
const extraListeners: (() => void)[] = [];

function watch() {
  const deps = {
    renewHub: vi.fn(),
    recordSessionClosed: vi.fn(),
    setCacheOnline: vi.fn((value: boolean) => onlineManager.setOnline(value)),
    runReconnectSync: vi.fn(),
  };
  stop = watchFocusAndConnectivity(deps);
  return deps;
}

/** Another listener of the same events, as the query cache's own one is. */
function cacheListener() {
  const listener = () => onlineManager.setOnline(navigator.onLine);
  window.addEventListener('online', listener);
  extraListeners.push(() => window.removeEventListener('online', listener));
}

function setNetwork(value: boolean) {
  online = value;
  window.dispatchEvent(new Event(value ? 'online' : 'offline'));
}

beforeEach(() => {
  clearTokenSet();
  online = true;
  onlineManager.setOnline(true);
  vi.spyOn(navigator, 'onLine', 'get').mockImplementation(() => online);
  vi.spyOn(document, 'hasFocus').mockReturnValue(true);
});
afterEach(() => {
  stop();
  for (const remove of extraListeners.splice(0)) remove();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('hub renewals', () => {
  it('a start that finds a session with the window focused renews the hub exactly once', () => {
    writeTokenSet('a', 60, 'r');
    const deps = watch();
    window.dispatchEvent(new Event('focus'));
    expect(deps.renewHub).toHaveBeenCalledTimes(1);
  });

  it('signing in during the page life renews the hub; a start without a session does not', () => {
    const deps = watch();
    expect(deps.renewHub).not.toHaveBeenCalled();
    writeTokenSet('a', 60, 'r');
    writeTokenSet('b', 60, 'r');
    expect(deps.renewHub).toHaveBeenCalledTimes(1);
  });

  it('focus regained after it was lost renews the hub while signed in, not while signed out', () => {
    writeTokenSet('a', 60, 'r');
    const deps = watch();
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(new Event('focus'));
    expect(deps.renewHub).toHaveBeenCalledTimes(2);
    expect(deps.recordSessionClosed).toHaveBeenCalledTimes(1);
    clearTokenSet();
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(new Event('focus'));
    expect(deps.renewHub).toHaveBeenCalledTimes(2);
  });
});

describe('network return', () => {
  it.each([
    ['before', true],
    ['after', false],
  ])('with the cache listening %s this handler: one renewal, and the offline syncs 500 ms later', async (_label, cacheFirst) => {
    vi.useFakeTimers();
    writeTokenSet('a', 60, 'r');
    if (cacheFirst) cacheListener();
    const deps = watch();
    if (!cacheFirst) cacheListener();
    deps.renewHub.mockClear();

    setNetwork(false);
    expect(onlineManager.isOnline()).toBe(false);
    setNetwork(true);

    expect(onlineManager.isOnline()).toBe(true);
    expect(deps.renewHub).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(RECONNECT_SYNC_DELAY_MS - 1);
    expect(deps.runReconnectSync).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(deps.runReconnectSync).toHaveBeenCalledTimes(1);
  });

  it('an online event while already online, or one that comes with a focus change, renews nothing', () => {
    writeTokenSet('a', 60, 'r');
    const deps = watch();
    deps.renewHub.mockClear();
    setNetwork(true);
    expect(deps.renewHub).not.toHaveBeenCalled();

    setNetwork(false);
    window.dispatchEvent(new Event('blur'));
    setNetwork(true);
    expect(deps.renewHub).not.toHaveBeenCalled();
  });
});
