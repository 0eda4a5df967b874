import { MantineProvider } from '@mantine/core';
import { QueryClient } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import TermsOfServicePage from '../identity/components/TermsOfServicePage';
import { httpClient } from '../core/http/httpClient';
import { writeTokenSet } from '../core/session/tokens';
import { fakeAdapter } from '../test/fakeAdapter';
import { installSessionReset } from './sessionReset';

const original = httpClient.defaults.adapter;
let uninstall: () => void = () => undefined;

function setUp() {
  const queryClient = new QueryClient();
  const hub = { disconnect: vi.fn(() => Promise.resolve()) };
  uninstall = installSessionReset(queryClient, hub);
  queryClient.setQueryData(['getNotes'], ['a note of the signed-in user']);
  return { queryClient, hub };
}

beforeEach(() => {
  localStorage.clear();
  writeTokenSet('a', 60, 'r');
});
afterEach(() => {
  cleanup();
  uninstall();
  httpClient.defaults.adapter = original;
});

describe('the reset after the token set is cleared', () => {
  it('a failed terms acceptance empties the cache and stops the hub', async () => {
    const { queryClient, hub } = setUp();
    httpClient.defaults.adapter = fakeAdapter(() => ({ status: 500, data: {} })).adapter;
    render(
      <MantineProvider>
        <MemoryRouter>
          <TermsOfServicePage />
        </MemoryRouter>
      </MantineProvider>,
    );

    fireEvent.click(screen.getByRole('checkbox'));
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));

    await waitFor(() => expect(localStorage.getItem('access_token')).toBeNull());
    expect(queryClient.getQueryCache().getAll()).toEqual([]);
    expect(hub.disconnect).toHaveBeenCalledTimes(1);
  });

  it('leaves a session alone whose token set is written anew', () => {
    const { queryClient, hub } = setUp();
    writeTokenSet('b', 60, 'r2');
    expect(queryClient.getQueryData(['getNotes'])).toEqual(['a note of the signed-in user']);
    expect(hub.disconnect).not.toHaveBeenCalled();
  });
});
