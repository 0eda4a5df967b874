import '@mantine/core/styles.css';
import '@mantine/notifications/styles.css';
import { MantineProvider } from '@mantine/core';
import { Notifications } from '@mantine/notifications';
import { QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router-dom';
import { startTelemetry } from '../notifications/telemetry/telemetry';
import { registerPeopleOperations } from '../people/api/peopleQueries';
import { registerNoteOperations } from '../vault/notes/api/registerNoteOperations';
import { registerVaultOperations } from '../vault/api/registerVaultOperations';
import { registerPasswordOperations } from '../vault/passwords/api/registerPasswordOperations';
import { registerWorkspaceOperations } from '../workspaces/api/registerWorkspaceOperations';
import { startOutbox } from '../core/state/outbox/appOutbox';
import { queryClient } from '../core/state/queryClient';
import '../core/state/store/appStore';
import { App } from './App';
import { ErrorBoundary } from './ErrorBoundary';
import { installShellServices } from './shellServices';
import { theme } from './theme';

startTelemetry();

// Installed before the first render so that no request of any screen goes out without the interceptors.
installShellServices();
registerVaultOperations(queryClient);
registerPasswordOperations(queryClient);
registerWorkspaceOperations(queryClient);
registerNoteOperations(queryClient);
// After the kinds registered, so that what waits from the last session is shown and sent.
startOutbox(queryClient);
registerPeopleOperations(queryClient);

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <MantineProvider theme={theme}>
          <Notifications position="top-right" />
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
