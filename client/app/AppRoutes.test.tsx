import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { writeTokenSet } from '../core/session/tokens';
import { AppRoutes, startPath } from './AppRoutes';
import { syncSessionFromStorage } from '../core/session/session';
import { layoutModeFor, type LayoutMode } from '../core/ui/useLayoutMode';

function Location() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

function renderAt(path: string, layout: LayoutMode = 'wide') {
  syncSessionFromStorage();
  render(
    <QueryClientProvider client={new QueryClient()}>
      <MantineProvider>
        <MemoryRouter initialEntries={[path]}>
          <AppRoutes layout={layout} />
          <Location />
        </MemoryRouter>
      </MantineProvider>
    </QueryClientProvider>,
  );
}

const signIn = (tosValid: 'true' | 'false' | null) => {
  writeTokenSet('a', 3600, 'r');
  if (tosValid) localStorage.setItem('tos_valid', tosValid);
};

// The signed-in pages are lazy routes: their first import transforms a large module graph, which on
// a loaded machine outlasts any wait for what they render. Loaded here, the waits below cover only
// the routing and the render.
beforeAll(async () => {
  await import('../workspaces/components/WorkspacesPage');
}, 20000);
beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('routes and guards', () => {
  it.each([
    ['wide', '/login', 'SignInPage'],
    ['narrow', '/signup-or-login', 'SignUpOrLoginPage'],
  ] as const)('signed out in the %s layout, a protected path goes to %s', async (layout, target, page) => {
    renderAt('/vault', layout);
    expect(await screen.findByTestId(page)).toBeTruthy();
    expect(screen.getByTestId('path').textContent).toBe(target);
  });

  it('signed in without accepted terms, "/" leads through "/workspaces" to the terms', async () => {
    signIn('false');
    renderAt('/');
    expect(await screen.findByTestId('TermsOfServicePage')).toBeTruthy();
    expect(screen.getByTestId('path').textContent).toBe('/terms-of-service-agreement');
  });

  it('signed in with accepted terms, "/" shows the Messages page', async () => {
    signIn('true');
    renderAt('/');
    expect(await screen.findByRole('tab', { name: /Direct Messages/ })).toBeTruthy();
    expect(screen.getByTestId('path').textContent).toBe('/workspaces');
  });

  it('shows the landing page on the terms path when signed out', async () => {
    renderAt('/terms-of-service-agreement');
    expect(await screen.findByTestId('SignUpOrLoginPage')).toBeTruthy();
  });

  it.each([
    ['/index.html', null, '/login'],
    ['/no-such-page', null, '/login'],
    ['/index.html', 'true', '/workspaces'],
  ] as const)('the unknown path %s starts over at "/" (terms %s) and lands on %s', async (path, tosValid, target) => {
    if (tosValid) signIn(tosValid);
    renderAt(path);
    await screen.findByTestId(target === '/login' ? 'SignInPage' : 'path');
    await expect.poll(() => screen.getByTestId('path').textContent).toBe(target);
  });
});

describe('layout mode', () => {
  it.each([
    [768, 16, 'narrow'],
    [769, 16, 'wide'],
    [960, 20, 'narrow'],
    [1500, 16, 'wide'],
  ] as const)('%i px at a %i px font is %s', (width, font, mode) => {
    expect(layoutModeFor(width, font)).toBe(mode);
  });
});

describe('the path the app starts at', () => {
  it.each([
    ['/', false, 'wide', '/login'],
    ['/index.html', false, 'wide', '/login'],
    ['/', false, 'narrow', '/signup-or-login'],
    ['/index.html', true, 'wide', '/workspaces'],
    // Any other path is left to the routes and their guards.
    ['/vault', false, 'wide', '/vault'],
    ['/nowhere', true, 'narrow', '/nowhere'],
  ] as const)('%s, signed in %s, %s layout: %s', (pathname, signedIn, layout, expected) => {
    expect(startPath(pathname, signedIn, layout)).toBe(expected);
  });
});
