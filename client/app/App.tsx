import { Box } from '@mantine/core';
import { lazy, Suspense, useEffect, useState } from 'react';
import { useLocation } from 'react-router-dom';
import { AppRoutes, prefetchSignedInPages } from './AppRoutes';
import { DragStrip } from './DragStrip';
import { IDENTITY_PATHS } from './navigationItems';
import { useSession } from '../core/session/session';
import { ShellActionsContext } from '../core/session/useShell';
import { completeSignIn, completeSignUp, signOut } from './shellServices';
import { loadSignedInPart } from './signedInPart';
import { afterFirstPaint } from '../core/ui/lateModule';
import { useFocusAndConnectivity } from './useFocusAndConnectivity';
import { useLayoutMode } from '../core/ui/useLayoutMode';
import { useSignOutByOtherWindow } from './useSignOutByOtherWindow';
import { useStartUp } from './useStartUp';
import { VersionGate } from './VersionGate';

const SignedInServices = lazy(() => loadSignedInPart().then((part) => ({ default: part.SignedInServices })));
const SideNavigationBar = lazy(() => loadSignedInPart().then((part) => ({ default: part.SideNavigationBar })));
const BottomNavigationBar = lazy(() => loadSignedInPart().then((part) => ({ default: part.BottomNavigationBar })));

const shellActions = {
  // The signed-in part watches the profile that a sign-in fetches (the outbox follows its user).
  completeSignIn: () => loadSignedInPart().then(() => completeSignIn()),
  completeSignUp,
  signOut,
};

/** The root component: lifecycle, layout, routes and the page-wide pieces. */
export function App() {
  const layout = useLayoutMode();
  const signedIn = useSession((s) => s.signedIn);
  const { pathname } = useLocation();
  // Mounted once loaded or needed, and kept from then on, as the pieces themselves follow the session.
  const [signedInPartIn, setSignedInPartIn] = useState(false);

  useStartUp();
  useFocusAndConnectivity();
  useSignOutByOtherWindow();
  // Fetched while the sign-in screen waits for input, so that what follows it opens at once.
  useEffect(
    () =>
      afterFirstPaint(() => {
        void loadSignedInPart().then(() => setSignedInPartIn(true), () => undefined);
        prefetchSignedInPages();
      }),
    [],
  );

  const showNavigation = signedIn && !IDENTITY_PATHS.includes(pathname);
  return (
    <ShellActionsContext.Provider value={shellActions}>
      <Box style={{ display: 'flex', flexDirection: 'column', height: '100vh' }}>
        <DragStrip />
        <Box style={{ display: 'flex', flex: 1, minHeight: 0 }}>
          {showNavigation && layout === 'wide' && <Suspense fallback={null}><SideNavigationBar /></Suspense>}
          <Box component="main" style={{ flex: 1, minWidth: 0, overflow: 'auto' }}>
            <AppRoutes layout={layout} />
          </Box>
        </Box>
        {showNavigation && layout === 'narrow' && <Suspense fallback={null}><BottomNavigationBar /></Suspense>}
        {(signedIn || signedInPartIn) && (
          <Suspense fallback={null}>
            <SignedInServices layout={layout} signedIn={signedIn} showNavigation={showNavigation} />
          </Suspense>
        )}
        <VersionGate />
      </Box>
    </ShellActionsContext.Provider>
  );
}
