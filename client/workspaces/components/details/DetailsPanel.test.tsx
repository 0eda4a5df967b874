import { MantineProvider } from '@mantine/core';
import { onlineManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { httpClient } from '../../../core/http/httpClient';
import { queryKeys } from '../../../core/state/queryKeys';
import { useAppStore } from '../../../core/state/store/appStore';
import { registerPeopleOperations } from '../../../people/api/peopleQueries';
import { registerWorkspaceOperations } from '../../api/registerWorkspaceOperations';
import { fakeAdapter, type SeenRequest } from '../../../test/fakeAdapter';
import { ConfirmProvider } from '../../members/ConfirmDialog';
import type { Workspace } from '../../workspaceRecords';
import { DetailsPanel, SYNC_SPIN_MS } from './DetailsPanel';

const original = httpClient.defaults.adapter;
let seen: SeenRequest[];
const group: Workspace = { workspace_id: '7', name: 'Family', is_direct: false, primary_user: { user_id: '2' } };

beforeEach(() => {
  const fake = fakeAdapter(() => ({ status: 200, data: { messages: [] } }));
  seen = fake.seen;
  httpClient.defaults.adapter = fake.adapter;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  onlineManager.setOnline(true);
  httpClient.defaults.adapter = original;
});

function renderPanel() {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <MantineProvider>
        <ConfirmProvider>
          <DetailsPanel workspace={group} ownUserId="1" wide />
        </ConfirmProvider>
      </MantineProvider>
    </QueryClientProvider>,
  );
  return () => screen.getByRole<HTMLButtonElement>('button', { name: 'Sync Messages' });
}

const pulls = () => seen.filter((r) => r.url.includes('/workspaces/7/messages/latest'));

it('"Sync Messages" is disabled offline', () => {
  onlineManager.setOnline(false);
  const button = renderPanel();
  expect(button().disabled).toBe(true);
  act(() => onlineManager.setOnline(true));
  expect(button().disabled).toBe(false);
});

it('"Sync Messages" spins for its 2000 ms although the pull answers at once, and takes no second press meanwhile', async () => {
  vi.useFakeTimers();
  const button = renderPanel();
  fireEvent.click(button());
  await act(async () => {
    await vi.advanceTimersByTimeAsync(SYNC_SPIN_MS - 100);
  });
  expect(pulls()).toHaveLength(1);
  expect(button().dataset.loading).toBe('true');
  fireEvent.click(button());
  expect(pulls()).toHaveLength(1);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(100);
  });
  expect(button().dataset.loading).toBeUndefined();
  fireEvent.click(button());
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
  expect(pulls()).toHaveLength(2);
});

describe('members in the details', () => {
  const owned: Workspace = { workspace_id: '9', name: 'Trip', is_direct: false, primary_user: { user_id: '1', first_name: 'Ada', last_name: 'Owner' } };
  const members = [
    { user_id: '1', first_name: 'Ada', last_name: 'Owner' },
    { user_id: '3', first_name: 'Cy', last_name: 'Stranger' },
    { user_id: '2', first_name: 'Bo', last_name: 'Brown' },
  ];

  function renderOwned(workspace: Workspace, memberList = members) {
    const fake = fakeAdapter((request) => {
      if (request.url.includes('/additional-users')) return { status: 200, data: request.method === 'GET' ? memberList : {} };
      if (request.url.endsWith('/connections')) return { status: 200, data: [{ connection_id: 5, user_id: '2', first_name: 'Bo', last_name: 'Brown' }] };
      if (request.url.endsWith('/invitations')) return { status: 200, data: { sent: [], received: [] } };
      return { status: 200, data: {} };
    });
    seen = fake.seen;
    httpClient.defaults.adapter = fake.adapter;
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    registerWorkspaceOperations(client);
    registerPeopleOperations(client);
    client.setQueryData(queryKeys.getMyUserProfile(), { user_id: '1', first_name: 'Ada', last_name: 'Owner', mobile_number: '' });
    client.setQueryData(queryKeys.getWorkspaceAdditionalUsers({ workspaceId: '9' }), memberList);
    render(
      <QueryClientProvider client={client}>
        <MantineProvider>
          <MemoryRouter>
            <ConfirmProvider>
              <DetailsPanel workspace={workspace} ownUserId="1" wide />
            </ConfirmProvider>
          </MemoryRouter>
        </MantineProvider>
      </QueryClientProvider>,
    );
  }
  const rowNames = () => screen.getAllByTestId('member-name').map((name) => name.textContent);
  const connectButtons = () => screen.queryAllByRole('button', { name: 'Connect' }).map((b) => b.closest('[data-user-id]')?.getAttribute('data-user-id'));

  beforeEach(() => useAppStore.setState({ workspaceDetailsView: true, selectedWorkspaceMemberId: null }));

  it('opens a member’s profile, removes them after the question, and goes back to the details, then out', async () => {
    renderOwned(owned);
    await vi.waitFor(() => expect(rowNames()).toEqual(['Ada Owner (Owner)', 'Bo Brown', 'Cy Stranger']));
    await vi.waitFor(() => expect(connectButtons()).toEqual(['3']));
    expect(screen.getByRole('button', { name: 'Delete group' })).toBeTruthy();

    fireEvent.click(screen.getByText('Cy Stranger'));
    expect(screen.getByRole('heading', { name: 'Profile' })).toBeTruthy();
    expect(screen.getByTestId('profile-full-name').textContent).toBe('Cy Stranger');
    fireEvent.click(screen.getByRole('button', { name: 'Remove member' }));
    const question = await screen.findByRole('dialog', { name: 'Remove Member' });
    expect(question.textContent).toContain('Are you sure you want to remove Cy Stranger from this group?');
    fireEvent.click(within(question).getByRole('button', { name: 'Remove' }));
    await vi.waitFor(() => expect(screen.queryByRole('dialog', { name: 'Remove Member' })).toBeNull());
    expect(seen.some((r) => r.method === 'DELETE' && r.url.endsWith('/workspaces/9/additional-users/3'))).toBe(true);
    expect(screen.getByRole('heading', { name: 'Details' })).toBeTruthy();
    expect(rowNames()).toEqual(['Ada Owner (Owner)', 'Bo Brown']);

    fireEvent.click(screen.getByText('Bo Brown'));
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(screen.getByRole('heading', { name: 'Details' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(useAppStore.getState().workspaceDetailsView).toBe(false);
  });

  it.each<[string, Workspace, boolean]>([
    ['an archived group offers no "Add member"', { ...owned, status: { description: 'Removed' } }, false],
    ['a direct conversation offers no "Add member"', { ...owned, is_direct: true, avatar_info: { user_id: '2' } }, false],
    ['an open group does', owned, true],
  ])('%s', async (_case, workspace, offered) => {
    renderOwned(workspace);
    await vi.waitFor(() => expect(screen.getAllByTestId('member-row').length).toBeGreaterThan(0));
    expect(screen.queryByRole('button', { name: 'Add member' }) !== null).toBe(offered);
  });
});
