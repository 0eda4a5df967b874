import '@mantine/core/styles.css';
import '@mantine/notifications/styles.css';
import { MantineProvider } from '@mantine/core';
import { QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router-dom';
import { startTelemetry } from '../notifications/telemetry/telemetry';
import { useSession } from '../core/session/session';
import { queryClient } from '../core/state/queryClient';
import '../core/state/store/appStore';
import { currentLayoutMode } from '../core/ui/useLayoutMode';
import { App } from './App';
import { startPath } from './AppRoutes';
import { ErrorBoundary } from './ErrorBoundary';
import { LateNotifications } from './LateNotifications';
import { installShellServices } from './shellServices';
import { theme } from './theme';

startTelemetry();

// Installed before the first render so that no request of any screen goes out without the interceptors.
// The signed-in screens' operations come with their part of the app (signedInOperations.ts).
installShellServices();

const start = startPath(location.pathname, useSession.getState().signedIn, currentLayoutMode());
if (start !== location.pathname) history.replaceState(history.state, '', `${start}${location.search}${location.hash}`);

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <MantineProvider theme={theme}>
          <LateNotifications />
          <BrowserRouter>
            <ErrorBoundary>
              <App />
            </ErrorBoundary>
          </BrowserRouter>
        </MantineProvider>
      </QueryClientProvider>
    </StrictMode>,
  );
}

// A service worker left by an earlier page version would serve stale files.
if ('serviceWorker' in navigator) {
  void navigator.serviceWorker.getRegistrations().then((registrations) => {
    for (const registration of registrations) void registration.unregister();
  }).catch(() => undefined);
}
