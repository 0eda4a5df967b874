import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mutationKeys } from '../../../core/state/queryKeys';
import { useAppStore } from '../../../core/state/store/appStore';
import type { CreateVaultFilesVariables } from '../../upload/createVaultFilesMutation';
import { addFilesToVaultQueue } from '../../upload/vaultUploadQueue';
import { UploadFilesForm } from './UploadFilesForm';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));

function renderForm(categoryId: string | null = 'f1') {
  const client = new QueryClient();
  const started = vi.fn((_variables: CreateVaultFilesVariables) => Promise.resolve([]));
  client.setMutationDefaults(mutationKeys.createVaultFiles, { mutationFn: started });
  const onUploadStarted = vi.fn();
  render(
    <QueryClientProvider client={client}>
      <MantineProvider>
        <UploadFilesForm categoryId={categoryId} onUploadStarted={onUploadStarted} />
      </MantineProvider>
    </QueryClientProvider>,
  );
  return { started, onUploadStarted };
}

const pdf = (name: string, size = 1500) => new File([new Uint8Array(size)], name, { type: 'application/pdf' });

afterEach(() => {
  cleanup();
  useAppStore.setState({ vaultFilesToUpload: [], vaultSearchTerm: '' });
});

describe('Upload Files form', () => {
  it('opens with the queue, names repeated files by position and starts the upload', async () => {
    const { started, onUploadStarted } = renderForm();
    await act(() => addFilesToVaultQueue([pdf('scan.pdf'), pdf('scan.pdf'), pdf('notes.pdf', 500)]));
    expect(await screen.findByText('Upload Files')).toBeTruthy();
    expect(screen.getByText('3')).toBeTruthy();
    expect(screen.getByText('3.5 kB')).toBeTruthy();

    const names = screen.getAllByPlaceholderText<HTMLInputElement>('Enter Name');
    expect(names.map((n) => n.value)).toEqual(['scan', 'scan', 'notes']);
    fireEvent.change(names[2], { target: { value: 'scan' } });
    fireEvent.change(screen.getAllByPlaceholderText('Description')[0], { target: { value: '  first  ' } });
    useAppStore.setState({ vaultSearchTerm: 'tax' });
    fireEvent.click(screen.getByRole('button', { name: 'Upload 3 Files' }));

    await vi.waitFor(() => expect(started).toHaveBeenCalledTimes(1));
    const variables = started.mock.calls[0][0];
    expect(variables.categoryId).toBe('f1');
    expect(variables.filesData.map((f) => [f.name, f.description, f.content_type])).toEqual([
      ['scan0.pdf', 'first', 'application/pdf'],
      ['scan1.pdf', '', 'application/pdf'],
      ['scan2.pdf', '', 'application/pdf'],
    ]);
    expect(variables.files.map((f) => f.correlation_id)).toEqual(variables.filesData.map((f) => f.correlation_id));
    expect(recorded).toHaveBeenCalledWith('Uploaded File to Vault', expect.stringMatching(/^name: scan0\.pdf, id: [0-9a-f-]{36}, size: 1500$/));
    expect(useAppStore.getState().vaultFilesToUpload).toEqual([]);
    expect(useAppStore.getState().vaultSearchTerm).toBe('');
    expect(onUploadStarted).toHaveBeenCalledTimes(1);
  });

  it('waits for an open folder, removes files, and empties the queue when closed', async () => {
    await act(() => addFilesToVaultQueue([pdf('a.pdf'), pdf('b.pdf')]));
    const { started } = renderForm(null);
    expect(screen.queryByText('Upload Files')).toBeNull();
    cleanup();
    renderForm('f1');
    fireEvent.click((await screen.findAllByRole('button', { name: 'Remove' }))[0]);
    expect(useAppStore.getState().vaultFilesToUpload.map((f) => (f as { name: string }).name)).toEqual(['b.pdf']);
    expect(screen.getByRole('button', { name: 'Upload File' })).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(useAppStore.getState().vaultFilesToUpload).toEqual([]);
    expect(started).not.toHaveBeenCalled();
  });

  it('above 40 files asks to remove some and keeps the button disabled', async () => {
    renderForm();
    await act(() => addFilesToVaultQueue(Array.from({ length: 43 }, (_, i) => pdf(`f${i}.pdf`, 10))));
    expect(await screen.findByText('Too many new files. Please remove (3).')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Upload 43 Files' }).hasAttribute('disabled')).toBe(true);
    expect(recorded).toHaveBeenCalledWith('Vault File Upload Limit Reached (limit: 40)', 'files: 43');
  });
});
