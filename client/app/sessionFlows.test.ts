// @vitest-environment happy-dom
import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authService } from '../identity/api/authService';
import { fetchMyUserProfile } from '../identity/api/myUserProfileQuery';
import type { UserProfile } from '../identity/api/userProfileService';
import { httpClient } from '../core/http/httpClient';
import { writeTokenSet } from '../core/session/tokens';
import { queryKeys } from '../core/state/queryKeys';
import { restoreAppState, useAppStore } from '../core/state/store/appStore';
import { useSession } from '../core/session/session';
import { fakeAdapter } from '../test/fakeAdapter';
import { createSessionFlows, type SessionFlowDeps } from './sessionFlows';
import { installSessionReset } from './sessionReset';
import { SERVICE_WAIT_CAP_MS } from './waitAtMost';

const profileOf = (user_id: string, tos_valid: boolean) => ({ user_id, tos_valid }) as UserProfile;

function fakes(overrides: Partial<SessionFlowDeps> = {}) {
  const steps: string[] = [];
  const queryClient = new QueryClient();
  const hub = {
    renew: vi.fn(() => (steps.push('hub renew'), Promise.resolve())),
    disconnect: vi.fn(() => (steps.push('hub disconnect'), Promise.resolve())),
  };
  const deps: SessionFlowDeps = {
    queryClient,
    hub,
    recordUsageEvent: vi.fn((action: string) => (steps.push(`event ${action}`), Promise.resolve())),
    setPresence: vi.fn((muted: boolean) => (steps.push(`presence ${muted}`), Promise.resolve())),
    prefetchMainData: vi.fn(() => (steps.push('main data'), Promise.resolve())),
    fetchMyUserProfile: vi.fn(() => (steps.push('profile'), Promise.resolve(profileOf('u1', true)))),
    logout: vi.fn(() => {
      steps.push('logout');
      authService.logout();
    }),
    ...overrides,
  };
  uninstall = installSessionReset(queryClient, hub);
  return { deps, steps, queryClient, hub, flows: createSessionFlows(deps) };
}

let uninstall: () => void = () => undefined;
beforeEach(async () => {
  localStorage.clear();
  await restoreAppState();
  writeTokenSet('a', 60, 'r');
});
afterEach(() => {
  uninstall();
  vi.useRealTimers();
});

describe('sign-out', () => {
  it('lifts the muting, records "Logout", then clears everything', async () => {
    const { flows, steps, queryClient } = fakes();
    queryClient.setQueryData(['getNotes'], ['note']);

    await flows.signOut();

    expect(steps).toEqual(['presence false', 'event Logout', 'logout', 'hub disconnect']);
    expect(queryClient.getQueryData(['getNotes'])).toBeUndefined();
    expect(localStorage.getItem('access_token')).toBeNull();
    expect(useSession.getState().signingOut).toBe(false);
  });

  it.each([
    ['the presence request fails', { setPresence: () => Promise.reject(new Error('offline')) }],
    ['the usage event fails', { recordUsageEvent: () => Promise.reject(new Error('offline')) }],
    ['the presence request is never answered', { setPresence: () => new Promise<void>(() => undefined) }],
    ['the usage event is never answered', { recordUsageEvent: () => new Promise<void>(() => undefined) }],
  ])('completes when %s', async (_label, overrides) => {
    vi.useFakeTimers();
    const { flows, deps, hub } = fakes(overrides);
    const done = vi.fn();
    void flows.signOut().then(done);

    await vi.advanceTimersByTimeAsync(SERVICE_WAIT_CAP_MS);

    expect(done).toHaveBeenCalled();
    expect(deps.logout).toHaveBeenCalledTimes(1);
    expect(hub.disconnect).toHaveBeenCalledTimes(1);
  });

  it('shows progress while it waits, and runs once when asked twice', async () => {
    let release!: () => void;
    const { flows, deps } = fakes({ setPresence: () => new Promise<void>((r) => (release = r)) });
    const first = flows.signOut();
    const second = flows.signOut();
    expect(useSession.getState().signingOut).toBe(true);
    release();
    await Promise.all([first, second]);
    expect(deps.logout).toHaveBeenCalledTimes(1);
  });
});

describe('logout', () => {
  it('clears every local key and resets the store to its defaults 100 ms later', async () => {
    vi.useFakeTimers();
    localStorage.setItem('tos_valid', 'true');
    localStorage.setItem('step', '2');
    useAppStore.getState().setWorkspaceMessages({ w1: 'draft' });

    authService.logout();

    expect(localStorage.getItem('tos_valid')).toBeNull();
    expect(localStorage.getItem('access_token')).toBeNull();
    expect(localStorage.getItem('step')).toBeNull();
    expect(useSession.getState().signedIn).toBe(false);
    expect(useAppStore.getState().workspaceMessages).toEqual({ w1: 'draft' });
    await vi.advanceTimersByTimeAsync(100);
    expect(useAppStore.getState().workspaceMessages).toEqual({});
  });
});

describe('sign-in completion', () => {
  it.each([
    [true, 'true'],
    [false, 'false'],
  ])('copies tos_valid %s from the profile and records "Login"', async (tosValid, stored) => {
    const { flows, deps, steps } = fakes({ fetchMyUserProfile: () => Promise.resolve(profileOf('u1', tosValid)) });
    await flows.completeSignIn();
    expect(localStorage.getItem('tos_valid')).toBe(stored);
    expect(useSession.getState().tosValid).toBe(tosValid);
    expect(deps.recordUsageEvent).toHaveBeenCalledWith('Login', true);
    expect(steps.slice(0, 2)).toEqual(['hub renew', 'main data']);
  });

  it('rejects when the profile cannot be loaded, leaving the terms unaccepted', async () => {
    localStorage.setItem('tos_valid', 'true');
    const failure = new Error('profile unavailable');
    const { flows, deps } = fakes({ fetchMyUserProfile: () => Promise.reject(failure) });
    await expect(flows.completeSignIn()).rejects.toBe(failure);
    expect(localStorage.getItem('tos_valid')).toBe('false');
    expect(deps.recordUsageEvent).not.toHaveBeenCalled();
  });

  it('a failing main-data prefetch does not fail the completion', async () => {
    const { flows } = fakes({ prefetchMainData: () => Promise.reject(new Error('vault down')) });
    await expect(flows.completeSignIn()).resolves.toBeUndefined();
  });

  it('takes the profile from the service, not a cached one of the last user', async () => {
    const original = httpClient.defaults.adapter;
    httpClient.defaults.adapter = fakeAdapter(() => ({ status: 200, data: profileOf('u2', false) })).adapter;
    try {
      const { flows, queryClient } = fakes({ fetchMyUserProfile });
      queryClient.setQueryData(queryKeys.getMyUserProfile(), profileOf('u1', true));

      await flows.completeSignIn();

      expect(queryClient.getQueryData(queryKeys.getMyUserProfile())).toEqual(profileOf('u2', false));
      expect(localStorage.getItem('tos_valid')).toBe('false');
    } finally {
      httpClient.defaults.adapter = original;
    }
  });
});
