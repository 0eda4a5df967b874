import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { AlertDesk } from './alerts/alertDesk';
import { openFromAlert } from './alerts/openFromAlert';
import { withAttention } from './hubAttention';

let client: QueryClient;
beforeEach(() => {
  client = new QueryClient();
  client.setQueryData(queryKeys.getMyUserProfile(), { user_id: 'me', first_name: 'Ann', last_name: 'Lee', mobile_number: '+1' });
  client.setQueryData(queryKeys.getWorkspaces(), [{ workspace_id: 'w1', is_direct: true }]);
  useAppStore.getState().setAppIsActive(false);
});

const message = { workspace_id: 'w1', message_id: 'm1', content: 'hi', sent_by: { user_id: 'u2', first_name: 'Bob', last_name: 'Stone' } };

describe('attention around the hub handlers', () => {
  it('the alert is judged before the subsystem handler changes the cache, and raised once with its id', () => {
    const raised: unknown[] = [];
    const own = vi.fn(() => client.setQueryData(queryKeys.getWorkspaces(), []));
    withAttention(client, { 'new-workspace-message': own }, (alert) => raised.push(alert))['new-workspace-message']?.(message);
    expect(own).toHaveBeenCalledTimes(1);
    expect(raised).toEqual([{ id: 'workspace:w1', title: 'Bob Stone', body: 'hi', click: { kind: 'workspace', workspaceId: 'w1', tab: 'direct' } }]);
  });

  it('a click reported for an id opens the newest alert of that id', () => {
    const opened: unknown[] = [];
    const desk = new AlertDesk();
    desk.setOpener((click) => opened.push(click));
    desk.raise({ id: 'workspace:w1', title: 'a', click: { kind: 'workspace', workspaceId: 'w1' } });
    desk.raise({ id: 'workspace:w1', title: 'b', click: { kind: 'workspace', workspaceId: 'w1', tab: 'groups' } });
    desk.clicked('workspace:w1');
    desk.clicked('workspace:unknown');
    expect(opened).toEqual([{ kind: 'workspace', workspaceId: 'w1', tab: 'groups' }]);
  });
});

describe('opening what an alert is about', () => {
  it.each([
    ['a message alert in a direct conversation, from the Vault', { kind: 'workspace', workspaceId: 'w1', tab: 'direct' } as const, '/vault', ['/workspaces'], 0],
    ['a member request, already on the conversations', { kind: 'workspace', workspaceId: 'w1', tab: 'groups' } as const, '/workspaces', [], 1],
    ['an alert that leaves the tab as it is', { kind: 'workspace', workspaceId: 'w1' } as const, '/people', ['/workspaces'], 1],
  ])('%s', (_, click, path, navigations, tab) => {
    useAppStore.getState().setWorkspaceTabIndex(1);
    useAppStore.getState().setSelectedWorkspaceId(null);
    useAppStore.getState().setForceMessageScroll(false);
    const navigate = vi.fn();
    openFromAlert(click, { currentPath: () => path, navigate, wide: () => true });
    expect(navigate.mock.calls.map(([to]) => to as string)).toEqual(navigations);
    const store = useAppStore.getState();
    expect(store.workspaceTabIndex).toBe(tab);
    expect(store.selectedWorkspaceId).toBe('w1');
    expect(store.forceMessageScroll).toBe(true);
  });

  it('an invitation alert opens its People tab', () => {
    const navigate = vi.fn();
    openFromAlert({ kind: 'people', tab: 1 }, { currentPath: () => '/vault', navigate, wide: () => true });
    expect(navigate).toHaveBeenCalledWith('/people');
    expect(useAppStore.getState().peopleScreenTabIndex).toBe(1);
  });
});
