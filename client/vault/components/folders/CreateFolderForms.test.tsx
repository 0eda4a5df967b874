import { MantineProvider } from '@mantine/core';
import { notifications } from '@mantine/notifications';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { httpClient } from '../../../core/http/httpClient';
import { queryKeys } from '../../../core/state/queryKeys';
import { useAppStore } from '../../../core/state/store/appStore';
import { deferred, fakeAdapter, type Answer } from '../../../test/fakeAdapter';
import type { VaultList } from '../../vaultRecords';
import { CreateFolderForm } from './CreateFolderForms';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));

const UNEXPECTED = 'An unexpected error has occurred. Please contact TALVO for assistance.';
const original = httpClient.defaults.adapter;
let toasts: { title?: unknown; message?: unknown }[];

function renderForm(answer: () => Answer | Promise<Answer>) {
  const { adapter, seen } = fakeAdapter(answer);
  httpClient.defaults.adapter = adapter;
  const client = new QueryClient();
  client.setQueryData<VaultList>(queryKeys.getVaultFiles(), [{ category_id: 'f1', name: 'Taxes', files: [] }]);
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={client}>
      <MantineProvider>
        <CreateFolderForm onClose={onClose} onViewSuggestions={() => undefined} />
      </MantineProvider>
    </QueryClientProvider>,
  );
  const folders = () => client.getQueryData<VaultList>(queryKeys.getVaultFiles())?.map((f) => f.category_id);
  const button = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Create Folder' });
  const field = screen.getByRole('textbox', { name: 'Folder name' });
  fireEvent.change(field, { target: { value: ' Pets ' } });
  return { onClose, folders, button, field, posts: () => seen.filter((r) => r.method === 'POST') };
}

beforeEach(() => {
  toasts = [];
  vi.spyOn(notifications, 'show').mockImplementation((toast) => {
    toasts.push(toast);
    return '';
  });
});

afterEach(() => {
  cleanup();
  httpClient.defaults.adapter = original;
  useAppStore.setState({ selectedCategoryId: null });
});

describe('Create Folder form', () => {
  it('shows its progress while the service answers; the folder joins the list with the 200', async () => {
    const answer = deferred<Answer>();
    const form = renderForm(() => answer.promise);
    fireEvent.click(form.button());
    await vi.waitFor(() => expect(form.button().disabled).toBe(true));
    // Enter while the request is on its way sends nothing more.
    fireEvent.submit(form.field.closest('form') as HTMLFormElement);
    expect(form.posts()).toHaveLength(1);
    expect(form.folders()).toEqual(['f1']);
    answer.resolve({ status: 200, data: { category_id: 'f2', name: ' Pets ', files: [] } });
    await vi.waitFor(() => expect(form.onClose).toHaveBeenCalled());
    expect(form.posts()[0]?.body).toEqual({ name: ' Pets ' });
    expect(form.folders()).toEqual(['f1', 'f2']);
    expect(useAppStore.getState().selectedCategoryId).toBe('f2');
    expect(toasts).toEqual([]);
  });

  it.each([
    ['a 400 shows the service message', { status: 400, data: { code: 'invalid', message: 'That name is taken.' } }, 'That name is taken.'],
    ['another status', { status: 201, data: { category_id: 'f2', name: 'Pets', files: [] } }, UNEXPECTED],
    ['a server error', { status: 500 }, UNEXPECTED],
    ['no answer', 'network-error', UNEXPECTED],
  ] as [string, Answer, string][])('%s: inline and as a toast, and no folder is added', async (_name, answer, text) => {
    const form = renderForm(() => answer);
    fireEvent.click(form.button());
    expect(await screen.findByText(text)).toBeTruthy();
    expect(toasts).toEqual([expect.objectContaining({ title: 'Error Creating Vault Category', message: text })]);
    expect(form.folders()).toEqual(['f1']);
    expect(form.onClose).not.toHaveBeenCalled();
    expect(form.button().disabled).toBe(false);
  });
});
