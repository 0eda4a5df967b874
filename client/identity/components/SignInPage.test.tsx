import { MantineProvider } from '@mantine/core';
import { Notifications } from '@mantine/notifications';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryRouter, Route, Routes } from 'react-router-dom';
import { httpClient } from '../../core/http/httpClient';
import { fakeAdapter, settle, type Handler } from '../../test/fakeAdapter';
import SignInPage from './SignInPage';

const shell = vi.hoisted(() => ({ completeSignIn: vi.fn<() => Promise<void>>() }));
vi.mock('../../core/session/useShell', () => ({
  useShell: () => ({ signedIn: false, tosValid: false, signingOut: false, layout: 'wide', completeSignUp: vi.fn(), signOut: vi.fn(), ...shell }),
}));

const TOKENS = { access_token: 'a', expires_in: 3600, refresh_token: 'r' };

function answering(overrides: Handler) {
  const { adapter, seen } = fakeAdapter(async (request) => (await overrides(request)) ?? { status: 200, data: {} });
  httpClient.defaults.adapter = adapter;
  return seen;
}

function renderAt(state?: unknown) {
  render(
    <MantineProvider>
      <Notifications />
      <MemoryRouter initialEntries={[{ pathname: '/login', state }]}>
        <Routes>
          <Route path="/login" element={<SignInPage />} />
          <Route path="/workspaces" element={<p>main tabs</p>} />
        </Routes>
      </MemoryRouter>
    </MantineProvider>,
  );
}

async function reachCodeStep() {
  fireEvent.change(screen.getByPlaceholderText('Mobile Number'), { target: { value: '2015550123' } });
  fireEvent.click(screen.getByRole('button', { name: 'Get Code' }));
  return screen.findByPlaceholderText('Verification Code');
}

async function enterCode(code: string) {
  fireEvent.change(await reachCodeStep(), { target: { value: code } });
  fireEvent.click(screen.getByRole('button', { name: 'Verify your number' }));
}

const original = httpClient.defaults.adapter;
beforeEach(() => {
  localStorage.clear();
  shell.completeSignIn.mockReset().mockResolvedValue(undefined);
});
afterEach(() => {
  cleanup();
  httpClient.defaults.adapter = original;
});

describe('sign-in page', () => {
  it('a refused code request with "code-failed-to-send" shows its error on the field', async () => {
    answering(() => ({ status: 400, data: { code: 'code-failed-to-send' } }));
    renderAt();
    fireEvent.change(screen.getByPlaceholderText('Mobile Number'), { target: { value: '2015550123' } });
    fireEvent.click(screen.getByRole('button', { name: 'Get Code' }));
    expect(await screen.findByText('Authorization Error. Failed to send code.')).toBeTruthy();
    expect(screen.queryByPlaceholderText('Verification Code')).toBeNull();
  });

  it('stores the token set and completes the sign-in, then opens the main tabs', async () => {
    const seen = answering((r) => (r.url.endsWith('/oauth/token') ? { status: 200, data: TOKENS } : { status: 200, data: {} }));
    renderAt();
    await enterCode('123456');
    expect(await screen.findByText('main tabs')).toBeTruthy();
    expect(localStorage.getItem('access_token')).toBe('a');
    expect(shell.completeSignIn).toHaveBeenCalledOnce();
    expect(seen.map((r) => `${r.method} ${r.url.replace(/^.*:\d+/, '')}`)).toEqual([
      'GET /auth/mobile-verification-code/+12015550123',
      'POST /auth/oauth/token',
    ]);
  });

  it('a failed sign-in completion is reported, and the main tabs open all the same', async () => {
    shell.completeSignIn.mockRejectedValue(new Error('profile unavailable'));
    answering((r) => (r.url.endsWith('/oauth/token') ? { status: 200, data: TOKENS } : { status: 200, data: {} }));
    renderAt();
    await enterCode('123456');
    expect(await screen.findByText('main tabs')).toBeTruthy();
    expect(await screen.findByText('An unexpected error has occurred.')).toBeTruthy();
  });

  it('an answer without a token set signs nobody in and shows nothing', async () => {
    const seen = answering((r) => (r.url.endsWith('/oauth/token') ? { status: 200, data: '<html>gateway</html>' } : { status: 200, data: {} }));
    renderAt();
    await enterCode('123456');
    await waitFor(() => expect(seen.some((r) => r.url.endsWith('/oauth/token'))).toBe(true));
    await settle();
    expect(screen.getByPlaceholderText('Verification Code')).toBeTruthy();
    expect(localStorage.getItem('access_token')).toBeNull();
    expect(shell.completeSignIn).not.toHaveBeenCalled();
  });

  it.each([
    ['?gmailId=g-1', '/attachments/loginGmailUser', { gmailId: 'g-1' }],
    ['?outlookId=o-2', '/attachments/login-outlook-user', { outlookId: 'o-2' }],
  ])('reached with %s: links the mail account instead of completing the sign-in', async (search, path, body) => {
    const seen = answering((r) => (r.url.endsWith('/oauth/token') ? { status: 200, data: TOKENS } : { status: 200, data: {} }));
    renderAt({ search });
    await enterCode('123456');
    expect(await screen.findByText('You have been successfully logged in. Please close this window!')).toBeTruthy();
    expect(shell.completeSignIn).not.toHaveBeenCalled();
    const linked = seen.find((r) => r.url.endsWith(path));
    expect(linked?.body).toEqual(body);
  });

  it('when the mail account cannot be linked, the usual completion follows', async () => {
    answering((r) => {
      if (r.url.endsWith('/oauth/token')) return { status: 200, data: TOKENS };
      if (r.url.endsWith('/loginGmailUser')) return { status: 500, data: {} };
      return { status: 200, data: {} };
    });
    renderAt({ search: '?gmailId=g-1' });
    await enterCode('123456');
    expect(await screen.findByText('main tabs')).toBeTruthy();
    expect(shell.completeSignIn).toHaveBeenCalledOnce();
  });
});
