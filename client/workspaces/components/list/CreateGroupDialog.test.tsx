import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { httpClient } from '../../../core/http/httpClient';
import { queryKeys } from '../../../core/state/queryKeys';
import { useAppStore } from '../../../core/state/store/appStore';
import { workspaceFields } from '../../../core/state/store/workspaceSlice';
import { fakeAdapter, type Answer } from '../../../test/fakeAdapter';
import type { Connection } from '../../../people/peopleRecords';
import type { Workspace } from '../../workspaceRecords';
import { CreateGroupDialog } from './CreateGroupDialog';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));

const UNEXPECTED = 'An unexpected error has occurred. Please contact TALVO for assistance.';
const original = httpClient.defaults.adapter;

function renderDialog(answer: Answer, connections: Connection[] = []) {
  // The picker's connections are the people service's; everything else answers `answer`.
  const { adapter, seen } = fakeAdapter((request) => (request.url.endsWith('/connections') ? { status: 200, data: connections } : answer));
  httpClient.defaults.adapter = adapter;
  const client = new QueryClient();
  client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [{ workspace_id: 'g1', name: 'Old', is_direct: false }]);
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={client}>
      <MantineProvider>
        <CreateGroupDialog wide onClose={onClose} />
      </MantineProvider>
    </QueryClientProvider>,
  );
  const create = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Create' });
  const ids = () => client.getQueryData<Workspace[]>(queryKeys.getWorkspaces())?.map((w) => w.workspace_id);
  return { onClose, create, ids, seen };
}

beforeEach(() => {
  useAppStore.setState({ ...workspaceFields.defaults(), workspaceTabIndex: 1, workspaceDetailsView: true });
  recorded.mockClear();
});

afterEach(() => {
  cleanup();
  httpClient.defaults.adapter = original;
});

describe('Create Group', () => {
  it('needs a name that is not blank', () => {
    const dialog = renderDialog({ status: 200 });
    expect(dialog.create().disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText('Enter group name'), { target: { value: '   ' } });
    expect(dialog.create().disabled).toBe(true);
  });

  it('sends the trimmed name, lists and opens the new group and remembers it for the groups tab', async () => {
    const dialog = renderDialog({ status: 200, data: { workspace_id: 42, name: 'Trip' } });
    fireEvent.change(screen.getByPlaceholderText('Enter group name'), { target: { value: '  Trip ' } });
    fireEvent.click(dialog.create());
    await vi.waitFor(() => expect(dialog.onClose).toHaveBeenCalled());
    expect(dialog.seen.map((r) => [r.method, r.body])).toEqual([['POST', { name: 'Trip' }]]);
    expect(dialog.ids()).toEqual(['42', 'g1']);
    expect(useAppStore.getState()).toMatchObject({ selectedWorkspaceId: '42', projectWorkspaceId: '42', workspaceDetailsView: false });
    expect(recorded).toHaveBeenCalledWith('Workspace Created', 'workspace_id: 42, name: Trip');
  });

  it('adds the members chosen in the picker to the new group as its owner; a removed chip is not added', async () => {
    const connections: Connection[] = [
      { connection_id: 1, user_id: 'u2', first_name: 'Bo', last_name: 'Lind' },
      { connection_id: 2, user_id: 'u3', first_name: 'Cy', last_name: 'Dale' },
      { connection_id: 3, user_id: 'u9', first_name: 'Help', last_name: 'Desk', role_id: 3 },
    ];
    const dialog = renderDialog({ status: 200, data: { workspace_id: 42, name: 'Trip' } }, connections);
    fireEvent.click(screen.getByRole('button', { name: 'Add members' }));
    const picker = await screen.findByRole('dialog', { name: 'Add Members' });
    await vi.waitFor(() => expect(within(picker).getAllByTestId('member-candidate')).toHaveLength(2));
    fireEvent.click(within(picker).getByRole('checkbox', { name: 'Bo Lind' }));
    fireEvent.click(within(picker).getByRole('checkbox', { name: 'Cy Dale' }));
    fireEvent.click(within(picker).getByRole('button', { name: 'Add Members' }));
    await vi.waitFor(() => expect(screen.queryByRole('dialog', { name: 'Add Members' })).toBeNull());
    const chip = screen.getByText('Cy Dale').closest('.mantine-Pill-root');
    fireEvent.click(chip!.querySelector('button')!);
    expect(screen.queryByText('Cy Dale')).toBeNull();

    fireEvent.change(screen.getByPlaceholderText('Enter group name'), { target: { value: 'Trip' } });
    fireEvent.click(dialog.create());
    await vi.waitFor(() => expect(dialog.seen.some((r) => r.url.endsWith('/workspaces/42/additional-users'))).toBe(true));
    expect(dialog.seen.find((r) => r.url.endsWith('/additional-users'))?.body).toEqual(['u2']);
    expect(recorded).toHaveBeenCalledWith('Added Member to Workspace', 'workspace_id: 42, user_ids: u2');
  });

  it.each<[string, Answer, string]>([
    ['a 400 shows the service message', { status: 400, data: { code: 'invalid', message: 'Name is too long.' } }, 'Name is too long.'],
    ['a server error', { status: 500 }, UNEXPECTED],
    ['no answer', 'network-error', UNEXPECTED],
  ])('%s inside the dialog, which stays open', async (_, answer, text) => {
    const dialog = renderDialog(answer);
    fireEvent.change(screen.getByPlaceholderText('Enter group name'), { target: { value: 'Trip' } });
    fireEvent.click(dialog.create());
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    expect(dialog.onClose).not.toHaveBeenCalled();
    expect(dialog.ids()).toEqual(['g1']);
    expect(useAppStore.getState().selectedWorkspaceId).toBeNull();
  });
});
