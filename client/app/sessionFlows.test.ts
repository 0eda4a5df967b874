import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authService } from '../identity/api/authService';
import { writeTokenSet } from '../core/session/tokens';
import { queryKeys } from '../core/state/queryKeys';
import { restoreAppState, useAppStore } from '../core/state/store/appStore';
import { useSession } from '../core/session/session';
import { createSessionFlows, type SessionFlowDeps } from './sessionFlows';

function fakes(overrides: Partial<SessionFlowDeps> = {}) {
  const steps: string[] = [];
  const queryClient = new QueryClient();
  const deps: SessionFlowDeps = {
    queryClient,
    hub: {
      renew: vi.fn(() => (steps.push('hub renew'), Promise.resolve())),
      disconnect: vi.fn(() => (steps.push('hub disconnect'), Promise.resolve())),
    },
    recordUsageEvent: vi.fn((action: string) => (steps.push(`event ${action}`), Promise.resolve())),
    setPresence: vi.fn((muted: boolean) => (steps.push(`presence ${muted}`), Promise.resolve())),
    prefetchMainData: vi.fn(() => (steps.push('main data'), Promise.resolve())),
    prefetchMyUserProfile: vi.fn(() => {
      steps.push('profile');
      return Promise.resolve();
    }),
    logout: vi.fn(() => steps.push('logout')),
    ...overrides,
  };
  return { deps, steps, queryClient, flows: createSessionFlows(deps) };
}

beforeEach(async () => {
  localStorage.clear();
  await restoreAppState();
});
afterEach(() => vi.useRealTimers());

describe('sign-out', () => {
  it('lifts the muting, records "Logout", then clears everything', async () => {
    const { flows, steps, queryClient } = fakes();
    queryClient.setQueryData(['getNotes'], ['note']);

    await flows.signOut();

    expect(steps).toEqual(['presence false', 'event Logout', 'hub disconnect', 'logout']);
    expect(queryClient.getQueryData(['getNotes'])).toBeUndefined();
    expect(useSession.getState().signingOut).toBe(false);
  });

  it.each([
    ['the presence request', { setPresence: () => Promise.reject(new Error('offline')) }],
    ['the usage event', { recordUsageEvent: () => Promise.reject(new Error('offline')) }],
  ])('completes when %s fails', async (_label, overrides) => {
    const { flows, deps } = fakes(overrides);
    await flows.signOut();
    expect(deps.logout).toHaveBeenCalledTimes(1);
    expect(deps.hub.disconnect).toHaveBeenCalledTimes(1);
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
    writeTokenSet('a', 60, 'r');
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
    const { flows, deps, steps } = fakes({
      prefetchMyUserProfile: (client) => {
        client.setQueryData(queryKeys.getMyUserProfile(), { user_id: 'u1', tos_valid: tosValid });
        return Promise.resolve();
      },
    });
    await flows.completeSignIn();
    expect(localStorage.getItem('tos_valid')).toBe(stored);
    expect(useSession.getState().tosValid).toBe(tosValid);
    expect(deps.recordUsageEvent).toHaveBeenCalledWith('Login', true);
    expect(steps.slice(0, 2)).toEqual(['hub renew', 'main data']);
  });

  it('leaves the terms unaccepted when the profile could not be loaded', async () => {
    const { flows } = fakes();
    await flows.completeSignIn();
    expect(localStorage.getItem('tos_valid')).toBe('false');
  });
});
