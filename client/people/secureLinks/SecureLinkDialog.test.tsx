import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { SecureLinkDialog } from './SecureLinkDialog';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));
const createLink = vi.hoisted(() => vi.fn());
vi.mock('./externalFileService', () => ({ externalFileService: { createLink } }));
// Outside the desktop shell the link goes to the browser's clipboard.
const copied = vi.fn(() => Promise.resolve());
Object.defineProperty(navigator, 'clipboard', { value: { writeText: copied }, configurable: true });

function renderDialog() {
  const client = new QueryClient();
  client.setQueryData(queryKeys.getMyUserProfile(), { user_id: 'me-1', first_name: 'A', last_name: 'B', mobile_number: '+12015550100' });
  render(
    <QueryClientProvider client={client}>
      <MantineProvider>
        <SecureLinkDialog />
      </MantineProvider>
    </QueryClientProvider>,
  );
}

function open(files = [{ file_id: 'f1' }, { file_id: 'f2' }]) {
  act(() => {
    const store = useAppStore.getState();
    store.setMultiSelectEnabled(true);
    store.setMultiSelectedFiles(files.map((f) => ({ ...f, name: f.file_id })));
    store.setSecureLinkFiles(files);
  });
}

const createButton = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Create Link' });

function typeNumber(national: string) {
  fireEvent.change(screen.getByPlaceholderText('Mobile Number'), { target: { value: national } });
}

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
  act(() => useAppStore.getState().setSecureLinkFiles(null));
});

describe('Create Secure Link', () => {
  it('adds only valid numbers, and stays at the recipients when the link cannot be made', async () => {
    createLink.mockRejectedValueOnce(new Error('offline'));
    renderDialog();
    open();
    const add = await screen.findByRole('button', { name: 'Add recipient' });
    typeNumber('201555');
    expect((add as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(screen.getByPlaceholderText('Mobile Number'), { key: 'Enter' });
    expect(screen.queryByText(/^\+1 201/)).toBeNull();
    expect(createButton().disabled).toBe(true);

    typeNumber('2025550143');
    fireEvent.keyDown(screen.getByPlaceholderText('Mobile Number'), { key: 'Enter' });
    expect(screen.getByText('+1 202 555 0143')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Create Link' }));

    await waitFor(() => expect(createLink).toHaveBeenCalledTimes(1));
    expect(createLink).toHaveBeenCalledWith({
      mobile_numbers: ['+12025550143'],
      files: [
        { file_id: 'f1', user_id: 'me-1' },
        { file_id: 'f2', user_id: 'me-1' },
      ],
    });
    expect(recorded).toHaveBeenCalledWith('Vault File Viewer - Secure Link Created', 'file_ids: f1, f2');
    await waitFor(() => expect(createButton().disabled).toBe(false));
    expect(screen.getByText('+1 202 555 0143')).toBeTruthy();
  });

  it('copies the link, and closing from it ends the selection and starts afresh next time', async () => {
    createLink.mockResolvedValueOnce({ link_id: 'L1' });
    renderDialog();
    open();
    await screen.findByPlaceholderText('Mobile Number');
    typeNumber('2025550143');
    fireEvent.click(screen.getByRole('button', { name: 'Add recipient' }));
    fireEvent.click(screen.getByRole('button', { name: 'Create Link' }));
    const link = await screen.findByTestId('secure-link');
    expect(link.textContent).toMatch(/\/L1$/);

    fireEvent.click(screen.getByRole('button', { name: 'Copy Link' }));
    expect(copied).toHaveBeenCalledWith(link.textContent);
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    const store = useAppStore.getState();
    expect(store.secureLinkFiles).toBeNull();
    expect(store.multiSelectedFiles).toEqual([]);
    expect(store.multiSelectEnabled).toBe(false);

    open();
    expect(await screen.findByText('Recipient(s)')).toBeTruthy();
    expect(screen.queryByText('+1 202 555 0143')).toBeNull();
  });
});
