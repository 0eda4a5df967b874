import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mutationKeys } from '../../../core/state/queryKeys';
import { useAppStore } from '../../../core/state/store/appStore';
import type { DeleteVaultFileVariables } from '../../api/vaultFileMutations';
import type { VaultFile } from '../../vaultRecords';
import { FileViewer } from './FileViewer';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));

const available = { status_id: 4, description: 'Available' };
const file = (id: string, name: string, extra: Partial<VaultFile> = {}): VaultFile => ({
  file_id: id,
  name,
  category_id: 'c1',
  content_type: 'text/plain',
  storage_key: `key-${id}`,
  status: available,
  ...extra,
});

/** The viewer over a list that loses a file whenever "deleteVaultFile" runs, as the cache would. */
function renderViewer(initial: VaultFile[], startIndex = 0) {
  const client = new QueryClient();
  const onClose = vi.fn();
  const deleted: DeleteVaultFileVariables[] = [];
  let remove: (id: string) => void = () => undefined;
  client.setMutationDefaults(mutationKeys.deleteVaultFile, {
    mutationFn: (variables: DeleteVaultFileVariables) => {
      deleted.push(variables);
      remove(variables.fileId);
      return Promise.resolve();
    },
  });
  function Harness() {
    const [files, setFiles] = useState(initial);
    remove = (id) => setFiles((all) => all.filter((f) => f.file_id !== id));
    return <FileViewer files={files} startIndex={startIndex} onClose={onClose} />;
  }
  render(
    <QueryClientProvider client={client}>
      <MantineProvider>
        <MemoryRouter>
          <Harness />
        </MemoryRouter>
      </MantineProvider>
    </QueryClientProvider>,
  );
  return { onClose, deleted };
}

const shownName = () => screen.getByTestId('viewer-file-name').textContent;
const key = (name: string) => act(() => void fireEvent.keyDown(window, { key: name }));

/** Actions, then "Delete File(s)": resolves with the confirmation's "Delete" button. */
async function openDeleteConfirm(): Promise<HTMLElement> {
  fireEvent.click(screen.getByRole('button', { name: 'Actions' }));
  // A menu opened a second time keeps its hidden style under happy-dom (no transition frames).
  fireEvent.click(await screen.findByRole('menuitem', { name: 'Delete File(s)', hidden: true }));
  return screen.findByRole('button', { name: 'Delete' });
}

async function deleteShown() {
  await vi.waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
  fireEvent.click(await openDeleteConfirm());
}

afterEach(() => {
  cleanup();
  useAppStore.setState({ lastViewedFileId: null });
});

describe('FileViewer', () => {
  it('steps with the arrow keys, stops at the ends and records each file shown', () => {
    renderViewer([file('1', 'a.txt'), file('2', 'b.txt'), file('3', 'c.txt')], 1);
    expect(shownName()).toBe('b.txt');
    expect(screen.getByTestId('viewer-strip')).toBeTruthy();
    key('ArrowRight');
    expect(shownName()).toBe('c.txt');
    key('ArrowRight');
    expect(shownName()).toBe('c.txt');
    expect(screen.getByRole('button', { name: 'Next' })).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('button', { name: 'Previous' }));
    key('ArrowLeft');
    expect(shownName()).toBe('a.txt');
    expect(recorded.mock.calls.map((c) => c as unknown[]).filter((c) => c[0] === 'Vault File Viewer - Viewed File').map((c) => c[1])).toEqual([
      'file_id: 2',
      'file_id: 3',
      'file_id: 2',
      'file_id: 1',
    ]);
    expect(useAppStore.getState().lastViewedFileId).toBe('1');
  });

  it('deleting the last file shows the one before it; deleting the only one closes the viewer', async () => {
    const { onClose, deleted } = renderViewer([file('1', 'a.txt'), file('2', 'b.txt')], 1);
    await deleteShown();
    expect(deleted).toEqual([{ fileId: '2', categoryId: 'c1', storageKey: 'key-2' }]);
    await vi.waitFor(() => expect(shownName()).toBe('a.txt'));
    await vi.waitFor(() => expect(screen.queryByTestId('viewer-strip')).toBeNull());
    expect(onClose).not.toHaveBeenCalled();
    await deleteShown();
    await vi.waitFor(() => expect(onClose).toHaveBeenCalled());
  });

  it('deleting a file in the middle shows the one after it', async () => {
    renderViewer([file('1', 'a.txt'), file('2', 'b.txt'), file('3', 'c.txt')], 1);
    await deleteShown();
    await vi.waitFor(() => expect(shownName()).toBe('c.txt'));
  });

  it('offers no actions for a file still uploading or not yet available', () => {
    renderViewer([file('0b7e4a52-2c1e-4f8a-9a3d-5c6b7d8e9f01', 'up.txt'), file('2', 'b.txt', { status: { status_id: 2, description: 'Processing' } })]);
    expect(screen.getByRole('button', { name: 'Actions' })).toHaveProperty('disabled', true);
    key('ArrowRight');
    expect(shownName()).toBe('b.txt');
    expect(screen.getByRole('button', { name: 'Actions' })).toHaveProperty('disabled', true);
  });

  it('the keys are ignored while the Actions menu is open', async () => {
    const { onClose } = renderViewer([file('1', 'a.txt'), file('2', 'b.txt')]);
    fireEvent.click(screen.getByRole('button', { name: 'Actions' }));
    const menu = await screen.findByRole('menu', { hidden: true });
    key('ArrowRight');
    expect(shownName()).toBe('a.txt');
    // The menu's own Escape closes the menu, not the viewer.
    act(() => void fireEvent.keyDown(menu, { key: 'Escape' }));
    expect(onClose).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(screen.queryByRole('menu', { hidden: true })).toBeNull());
    key('ArrowRight');
    expect(shownName()).toBe('b.txt');
  });

  it('Escape closes it, unless one of its dialogs is open', async () => {
    const { onClose } = renderViewer([file('1', 'a.txt')]);
    await openDeleteConfirm();
    // The first Escape belongs to the dialog.
    key('Escape');
    await vi.waitFor(() => expect(screen.queryByRole('button', { name: 'Delete' })).toBeNull());
    expect(onClose).not.toHaveBeenCalled();
    key('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
