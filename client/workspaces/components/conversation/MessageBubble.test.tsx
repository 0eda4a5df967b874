import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { httpClient } from '../../../core/http/httpClient';
import { fakeAdapter, type SeenRequest } from '../../../test/fakeAdapter';
import { registerWorkspaceOperations } from '../../api/registerWorkspaceOperations';
import { expiryRule } from '../../expiredAttachments';
import type { Message } from '../../workspaceRecords';
import { MessageBubble } from './MessageBubble';

const original = httpClient.defaults.adapter;
let seen: SeenRequest[];
const POST = 'https://x.com/ada/status/1234567';

beforeEach(() => {
  const fake = fakeAdapter((request) =>
    request.url.includes('/utilities/link-info')
      ? { status: 200, data: { title: 'Ada Lovelace on X: "Engines at work https://t.example/q"' } }
      : { status: 404 },
  );
  seen = fake.seen;
  httpClient.defaults.adapter = fake.adapter;
});
afterEach(() => {
  cleanup();
  httpClient.defaults.adapter = original;
});

function show(message: Message, { own = false, all = [message], wide = true }: { own?: boolean; all?: Message[]; wide?: boolean } = {}) {
  const client = new QueryClient();
  registerWorkspaceOperations(client);
  render(
    <MemoryRouter>
      <MantineProvider>
        <QueryClientProvider client={client}>
          <MessageBubble message={message} own={own} acceptsPosts highlighted={false} isExpired={expiryRule(all)} wide={wide} />
        </QueryClientProvider>
      </MantineProvider>
    </MemoryRouter>,
  );
}

const message = (fields: Partial<Message>): Message => ({
  message_id: '41',
  workspace_id: '5',
  date_delivered: '2026-01-02T10:00:00Z',
  sent_by: { user_id: '8', first_name: 'Ada', last_name: 'Lovelace' },
  ...fields,
});

it('a post link alone shows the post card from its preview, never the post page', async () => {
  show(message({ content: ` ${POST} ` }));
  expect(await screen.findByText('Ada Lovelace on X')).toBeTruthy();
  expect(screen.getByText('Engines at work')).toBeTruthy();
  expect(seen.every((request) => request.url.includes('/utilities/link-info'))).toBe(true);
  expect(screen.queryByRole('link', { name: POST })).toBeNull();
});

it('the same link followed by words is text with the link in it', () => {
  show(message({ content: `${POST} look at this` }));
  expect(screen.getByRole('link', { name: POST }).getAttribute('href')).toBe(POST);
  expect(screen.getByText(/look at this/)).toBeTruthy();
  expect(screen.queryByText('Ada Lovelace on X')).toBeNull();
});

it('a shared note superseded by a later message is marked expired', () => {
  const older = message({ message_id: '1', date_delivered: '2026-01-01T00:00:00Z', attachments: [{ note_id: 'n1', name: 'Groceries' }] });
  const newer = message({ message_id: '2', date_delivered: '2026-01-03T00:00:00Z', attachments: [{ note_id: 'n1', name: 'Groceries' }] });
  show(older, { all: [newer, older] });
  expect(screen.getByText('This copy is expired')).toBeTruthy();
});

it('a flagged own message offers to resend it when clicked', () => {
  show(message({ message_id: '3f2b8c1e-4d5a-4b6c-9d7e-8f9a0b1c2d3e', content: 'lost on the way', flag: 'not-delivered' }), { own: true });
  expect(screen.queryByLabelText('Sent')).toBeNull();
  fireEvent.click(screen.getByRole('button', { name: 'Message not delivered' }));
  expect(screen.getByRole('dialog', { name: 'Actions' })).toBeTruthy();
  expect(screen.getByRole('button', { name: 'Resend Message' })).toBeTruthy();
});

const CLIENT_MADE_ID = '3f2b8c1e-4d5a-4b6c-9d7e-8f9a0b1c2d3e';

it.each<[string, Partial<Message>, boolean]>([
  ['a message the service holds', { message_id: '41' }, true],
  ['a copy still on its way (client-made id)', { message_id: CLIENT_MADE_ID }, false],
  ['a copy whose send failed', { message_id: CLIENT_MADE_ID, flag: 'not-delivered' }, false],
  ['a stored message whose delivery failed', { message_id: '41', flag: 'not-delivered' }, false],
])('reactions on hover: %s', (_, fields, offered) => {
  show(message({ content: 'react to me', ...fields }), { own: true });
  fireEvent.mouseEnter(screen.getByText('react to me').closest('[data-message-id]') as Element);
  expect(screen.getByRole('button', { name: 'Message Actions' })).toBeTruthy();
  expect(screen.queryByRole('button', { name: 'Message Reactions' }) !== null).toBe(offered);
});

describe('in the narrow layout', () => {
  it('a long press opens the picker and the actions; a flagged message says it was not delivered', async () => {
    show(message({ content: 'hold me' }), { own: true, wide: false });
    fireEvent.touchStart(screen.getByText('hold me'));
    const sheet = await screen.findByRole('dialog', { name: 'Message Actions' });
    expect(within(sheet).getByRole('group', { name: 'Reactions' })).toBeTruthy();
    expect(within(sheet).getByRole('button', { name: 'Edit Message' })).toBeTruthy();
    expect(within(sheet).getByRole('button', { name: 'Copy Message' })).toBeTruthy();
    cleanup();

    show(message({ message_id: '3f2b8c1e-4d5a-4b6c-9d7e-8f9a0b1c2d3e', content: 'lost', flag: 'not-delivered' }), { own: true, wide: false });
    expect(screen.getByText(/Not Delivered/)).toBeTruthy();
  });

  it('a copy still on its way opens the actions without the picker', async () => {
    show(message({ message_id: CLIENT_MADE_ID, content: 'on its way' }), { own: true, wide: false });
    fireEvent.touchStart(screen.getByText('on its way'));
    const sheet = await screen.findByRole('dialog', { name: 'Message Actions' });
    expect(within(sheet).getByRole('button', { name: 'Copy Message' })).toBeTruthy();
    expect(within(sheet).queryByRole('group', { name: 'Reactions' })).toBeNull();
  });

  it('the press must last 600 ms; a touch let go early opens nothing', () => {
    vi.useFakeTimers();
    try {
      show(message({ content: 'tap me' }), { wide: false });
      const text = screen.getByText('tap me');
      fireEvent.touchStart(text);
      fireEvent.touchEnd(text);
      act(() => {
        vi.advanceTimersByTime(1000);
      });
      expect(screen.queryByRole('dialog')).toBeNull();

      fireEvent.touchStart(text);
      act(() => {
        vi.advanceTimersByTime(599);
      });
      expect(screen.queryByRole('dialog')).toBeNull();
      act(() => {
        vi.advanceTimersByTime(1);
      });
      expect(screen.getByRole('dialog', { name: 'Message Actions' })).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('from the keyboard', () => {
  const row = (text: string) => screen.getByText(text).closest('[data-message-id]') as HTMLElement;

  it('focus on the message shows its actions, as hovering does', () => {
    show(message({ content: 'focus me' }));
    expect(screen.queryByRole('button', { name: 'Message Actions' })).toBeNull();
    fireEvent.focus(row('focus me'));
    expect(screen.getByRole('button', { name: 'Message Reactions' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Message Actions' })).toBeTruthy();
  });

  it.each<[string, { key: string; shiftKey?: boolean }]>([
    ['the context-menu key', { key: 'ContextMenu' }],
    ['Shift+F10', { key: 'F10', shiftKey: true }],
  ])('%s opens the named menu of the message', async (_case, key) => {
    show(message({ content: 'menu please' }), { own: true });
    const target = row('menu please');
    fireEvent.focus(target);
    fireEvent.keyDown(target, key);
    const menu = await screen.findByRole('menu', { name: 'Message Actions' });
    // Still fading in: hidden to the queries until its transition ends.
    const items = within(menu).getAllByRole('menuitem', { hidden: true });
    expect(items.map((item) => item.textContent)).toEqual(['Edit Message', 'Copy Message', 'Delete Message']);
  });

  it('F10 alone opens nothing', () => {
    show(message({ content: 'plain F10' }), { own: true });
    fireEvent.keyDown(row('plain F10'), { key: 'F10' });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each<[string, Partial<Message>, boolean, string]>([
    ['a message not delivered offers to resend', { message_id: CLIENT_MADE_ID, flag: 'not-delivered' }, true, 'Actions'],
    ['the narrow layout opens the sheet with the picker', {}, false, 'Message Actions'],
  ])('the context-menu key: %s', async (_case, fields, wide, dialog) => {
    show(message({ content: 'by key', ...fields }), { own: true, wide });
    fireEvent.keyDown(row('by key'), { key: 'ContextMenu' });
    expect(await screen.findByRole('dialog', { name: dialog })).toBeTruthy();
  });
});
