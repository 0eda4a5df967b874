// The shell's signed-in pieces, loaded after the sign-in screen has painted.
import './signedInOperations';
import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { withAttention } from '../notifications/hubAttention';
import { BadgeSync, useAlertDesk } from '../notifications/useAttention';
import { PeopleDialogs } from '../people/components/PeopleDialogs';
import { ShareInTalvoDialog } from '../workspaces/files/ShareInTalvoDialog';
import { RealtimeEventWiring } from '../workspaces/realtime/RealtimeEventWiring';
import type { HubEventHandler } from '../workspaces/realtime/hubConnection';
import type { LayoutMode } from '../core/ui/useLayoutMode';
import { GlobalLoadingOverlay } from './GlobalLoadingOverlay';
import { signOut } from './shellServices';
import { usePresence } from './usePresence';
import { useReceivedInvitationsAfterSignIn } from './useReceivedInvitationsAfterSignIn';

export { BottomNavigationBar, SideNavigationBar } from './NavigationBar';

/** Presence, invitations, the hub's events and alerts, the badge, the page-wide dialogs and the loading overlay. */
export function SignedInServices({ layout, signedIn, showNavigation }: { layout: LayoutMode; signedIn: boolean; showNavigation: boolean }) {
  usePresence(layout);
  useReceivedInvitationsAfterSignIn();
  const queryClient = useQueryClient();
  const alertDesk = useAlertDesk(layout === 'wide');
  const attention = useCallback(
    (handlers: Record<string, HubEventHandler>) => withAttention(queryClient, handlers, (alert) => alertDesk.raise(alert)),
    [queryClient, alertDesk],
  );
  return (
    <>
      {showNavigation && <PeopleDialogs />}
      {showNavigation && <ShareInTalvoDialog />}
      <RealtimeEventWiring signedIn={signedIn} signOut={signOut} attention={attention} />
      <BadgeSync signedIn={signedIn} />
      {/* Raised only by signed-in operations (an upload being picked, an invitation sent). */}
      <GlobalLoadingOverlay />
    </>
  );
}
