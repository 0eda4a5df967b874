import { MantineProvider } from '@mantine/core';
import { onlineManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { httpClient } from '../../../core/http/httpClient';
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
