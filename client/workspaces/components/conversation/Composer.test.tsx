import 'fake-indexeddb/auto';
import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { httpClient } from '../../../core/http/httpClient';
import { outbox } from '../../../core/state/outbox/appOutbox';
import { useAppStore } from '../../../core/state/store/appStore';
import { fakeAdapter, type SeenRequest } from '../../../test/fakeAdapter';
import { registerWorkspaceOperations } from '../../api/registerWorkspaceOperations';
import { Composer } from './Composer';

const original = httpClient.defaults.adapter;
let seen: SeenRequest[];

// Sends go through the outbox, which keeps them for the signed-in user.
let users = 0;
beforeEach(async () => {
  await outbox.setUser(`composer-user-${++users}`);
  useAppStore.setState({ workspaceMessages: {}, workspaceDrafts: {} });
  const fake = fakeAdapter((request) =>
    request.method === 'POST' && request.url.endsWith('/messages')
      ? { status: 200, data: { ...(request.body as object), message_id: '900', workspace_id: '1' } }
      : { status: 200 },
  );
  seen = fake.seen;
  httpClient.defaults.adapter = fake.adapter;
});
afterEach(async () => {
  cleanup();
  httpClient.defaults.adapter = original;
  await outbox.setUser(null);
});

function renderComposer(workspaceId: string) {
  const client = new QueryClient();
  registerWorkspaceOperations(client);
  const view = (id: string) => (
    <MantineProvider>
      <QueryClientProvider client={client}>
        <Composer workspaceId={id} />
      </QueryClientProvider>
    </MantineProvider>
  );
  const result = render(view(workspaceId));
  return { switchTo: (id: string) => result.rerender(view(id)) };
}

const input = () => screen.getByPlaceholderText<HTMLTextAreaElement>('Type message here...');
const sends = () => seen.filter((r) => r.method === 'POST' && /\/workspaces\/\d+\/messages$/.test(r.url));

it('Enter sends the text and empties the composer; Shift+Enter does not send', async () => {
  renderComposer('1');
  fireEvent.change(input(), { target: { value: 'hello there' } });
  fireEvent.keyDown(input(), { key: 'Enter', shiftKey: true });
  expect(sends()).toHaveLength(0);

  fireEvent.keyDown(input(), { key: 'Enter' });
  await waitFor(() => expect(sends()).toHaveLength(1));
  expect(sends()[0]?.body).toMatchObject({ content: 'hello there' });
  expect(input().value).toBe('');
  expect(useAppStore.getState().workspaceMessages['1']).toBeUndefined();
});

it('an expanded composer takes Enter as a line break', () => {
  renderComposer('1');
  fireEvent.click(screen.getByRole('button', { name: 'Expand input' }));
  fireEvent.change(input(), { target: { value: 'two lines' } });
  fireEvent.keyDown(input(), { key: 'Enter' });
  expect(sends()).toHaveLength(0);
  expect(input().value).toBe('two lines');
});

it('Tab puts a tab character at the caret', async () => {
  renderComposer('1');
  fireEvent.change(input(), { target: { value: 'ab' } });
  input().setSelectionRange(1, 1);
  fireEvent.keyDown(input(), { key: 'Tab' });
  expect(input().value).toBe('a\tb');
  await waitFor(() => expect(input().selectionStart).toBe(2));
});

it('each workspace keeps its own draft across switches, in the persisted store field', () => {
  const { switchTo } = renderComposer('1');
  fireEvent.change(input(), { target: { value: 'draft for one' } });
  switchTo('2');
  expect(input().value).toBe('');
  fireEvent.change(input(), { target: { value: 'draft for two' } });
  switchTo('1');
  expect(input().value).toBe('draft for one');
  expect(useAppStore.getState().workspaceMessages).toEqual({ '1': 'draft for one', '2': 'draft for two' });
  expect(localStorage.getItem('app-state')).toContain('draft for two');
});

it('a text over the service limit is refused before sending, with the reason', () => {
  renderComposer('1');
  fireEvent.change(input(), { target: { value: 'x'.repeat(64 * 1024 + 1) } });
  expect(screen.getByRole('alert').textContent).toBe('This message is too long to send (65 KiB). A message can hold up to 64 KiB of text.');
  expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Send' }).disabled).toBe(true);
  fireEvent.keyDown(input(), { key: 'Enter' });
  expect(sends()).toHaveLength(0);
  expect(input().value).toHaveLength(64 * 1024 + 1);

  fireEvent.change(input(), { target: { value: 'x'.repeat(64 * 1024) } });
  expect(screen.queryByRole('alert')).toBeNull();
});
