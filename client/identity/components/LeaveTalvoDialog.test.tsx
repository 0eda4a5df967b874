import { MantineProvider } from '@mantine/core';
import { Notifications } from '@mantine/notifications';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { httpClient } from '../../core/http/httpClient';
import { fakeAdapter, type Answer } from '../../test/fakeAdapter';
import { LeaveTalvoDialog } from './LeaveTalvoDialog';

const original = httpClient.defaults.adapter;
afterEach(() => {
  cleanup();
  httpClient.defaults.adapter = original;
});

describe('account deletion', () => {
  it.each([
    ['a 500', { status: 500, data: { message: 'internal detail' } }, 'An unexpected error has occurred. Please contact TALVO for assistance.'],
    ['a 400 with a message', { status: 400, data: { message: 'Leave your workspaces first.' } }, 'Leave your workspaces first.'],
    ['no answer', 'network-error', 'An unexpected error has occurred. Please contact TALVO for assistance.'],
  ] as [string, Answer, string][])('failing with %s shows an error toast and keeps the dialog open', async (_label, answer, text) => {
    const { adapter, seen } = fakeAdapter((request) => (request.method === 'DELETE' ? answer : { status: 200 }));
    httpClient.defaults.adapter = adapter;
    const onSignOut = vi.fn(() => Promise.resolve());
    render(
      <MantineProvider>
        <Notifications />
        <QueryClientProvider client={new QueryClient()}>
          <LeaveTalvoDialog stage="why" onStageChange={vi.fn()} mobileNumber="+12015550100" onSignOut={onSignOut} />
        </QueryClientProvider>
      </MantineProvider>,
    );

    fireEvent.click(screen.getByRole('button', { name: 'Delete Account' }));

    expect(await screen.findByText(text)).toBeTruthy();
    expect(seen.some((r) => r.method === 'DELETE' && r.url.endsWith('/user-profiles/me'))).toBe(true);
    expect(onSignOut).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog', { name: 'May we ask why?' })).toBeTruthy();
  });
});
