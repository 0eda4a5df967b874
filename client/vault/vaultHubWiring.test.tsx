import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../core/state/store/appStore';
import { realtimeHub } from '../workspaces/realtime/hubConnection';
import { RealtimeEventWiring } from '../workspaces/realtime/RealtimeEventWiring';
import { vaultHubHandlers } from './vaultHubEvents';

afterEach(() => {
  cleanup();
  useAppStore.setState({ websocketsInitialized: false });
});

describe('vault events on the hub', () => {
  it('are attached once the hub is up while signed in, and exactly those are detached on teardown', () => {
    const on = vi.spyOn(realtimeHub, 'on').mockImplementation(() => undefined);
    const off = vi.spyOn(realtimeHub, 'off').mockImplementation(() => undefined);
    const client = new QueryClient();
    const vaultEvents = Object.keys(vaultHubHandlers(client));
    const view = render(
      <QueryClientProvider client={client}>
        <RealtimeEventWiring signedIn signOut={() => Promise.resolve()} />
      </QueryClientProvider>,
    );
    expect(on).not.toHaveBeenCalled();
    act(() => {
      useAppStore.setState({ websocketsInitialized: true });
    });
    const attached = on.mock.calls.map(([name]) => name);
    expect(attached).toEqual(expect.arrayContaining(vaultEvents));
    expect(new Set(attached).size).toBe(attached.length);
    view.unmount();
    expect(off.mock.calls.map(([name]) => name).sort()).toEqual([...attached].sort());
  });
});
