import { Box } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { useLocation } from 'react-router-dom';
import { PeopleDialogs } from '../people/components/PeopleDialogs';
import { withAttention } from '../notifications/hubAttention';
import { BadgeSync, useAlertDesk } from '../notifications/useAttention';
import { ShareInTalvoDialog } from '../workspaces/files/ShareInTalvoDialog';
import { RealtimeEventWiring } from '../workspaces/realtime/RealtimeEventWiring';
import type { HubEventHandler } from '../workspaces/realtime/hubConnection';
import { AppRoutes } from './AppRoutes';
import { DragStrip } from './DragStrip';
import { GlobalLoadingOverlay } from './GlobalLoadingOverlay';
import { BottomNavigationBar, SideNavigationBar } from './NavigationBar';
import { IDENTITY_PATHS } from './navigationItems';
import { useSession } from '../core/session/session';
import { ShellActionsContext } from '../core/session/useShell';
import { completeSignIn, completeSignUp, signOut } from './shellServices';
import { useFocusAndConnectivity } from './useFocusAndConnectivity';
import { useLayoutMode } from '../core/ui/useLayoutMode';
import { usePresence } from './usePresence';
import { useReceivedInvitationsAfterSignIn } from './useReceivedInvitationsAfterSignIn';
import { useSignOutByOtherWindow } from './useSignOutByOtherWindow';
import { useStartUp } from './useStartUp';
import { VersionGate } from './VersionGate';

const shellActions = { completeSignIn, completeSignUp, signOut };

/** The root component: lifecycle, layout, routes and the page-wide pieces. */
export function App() {
  const layout = useLayoutMode();
  const signedIn = useSession((s) => s.signedIn);
  const { pathname } = useLocation();

  useStartUp();
  usePresence(layout);
  useFocusAndConnectivity();
  useSignOutByOtherWindow();
  useReceivedInvitationsAfterSignIn();
  const queryClient = useQueryClient();
  const alertDesk = useAlertDesk(layout === 'wide');
  const attention = useCallback(
    (handlers: Record<string, HubEventHandler>) => withAttention(queryClient, handlers, (alert) => alertDesk.raise(alert)),
    [queryClient, alertDesk],
  );

  const showNavigation = signedIn && !IDENTITY_PATHS.includes(pathname);
  return (
    <ShellActionsContext.Provider value={shellActions}>
      <Box style={{ display: 'flex', flexDirection: 'column', height: '100vh' }}>
        <DragStrip />
        <Box style={{ display: 'flex', flex: 1, minHeight: 0 }}>
          {showNavigation && layout === 'wide' && <SideNavigationBar />}
          <Box component="main" style={{ flex: 1, minWidth: 0, overflow: 'auto' }}>
            <AppRoutes layout={layout} />
          </Box>
        </Box>
        {showNavigation && layout === 'narrow' && <BottomNavigationBar />}
        {showNavigation && <PeopleDialogs />}
        {showNavigation && <ShareInTalvoDialog />}
        <VersionGate />
        <GlobalLoadingOverlay />
        <RealtimeEventWiring signedIn={signedIn} signOut={signOut} attention={attention} />
        <BadgeSync signedIn={signedIn} />
      </Box>
    </ShellActionsContext.Provider>
  );
}
