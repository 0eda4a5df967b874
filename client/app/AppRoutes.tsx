import { lazy, Suspense, type ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import SignInPage from '../identity/components/SignInPage';
import SignUpOrLoginPage from '../identity/components/SignUpOrLoginPage';
import SignUpPage from '../identity/components/SignUpPage';
import TermsOfServicePage from '../identity/components/TermsOfServicePage';
import { useSession } from '../core/session/session';
import { useRequestSupport } from '../people/hooks/useDirectMessages';
import { signOut } from './shellServices';
import { signInPath, type LayoutMode } from '../core/ui/useLayoutMode';

const WorkspacesPage = lazy(() => import('../workspaces/components/WorkspacesPage'));
const PeoplePage = lazy(() => import('../people/components/PeoplePage'));
const VaultPage = lazy(() => import('../vault/components/VaultPage'));
const ProfilePage = lazy(() => import('../identity/components/ProfilePage'));

export const TERMS_PATH = '/terms-of-service-agreement';

/** Signed in with accepted terms: the page; signed in otherwise: the terms; signed out: sign-in. */
function Protected({ layout, children }: { layout: LayoutMode; children: ReactNode }) {
  const signedIn = useSession((s) => s.signedIn);
  const tosValid = useSession((s) => s.tosValid);
  if (!signedIn) return <Navigate replace to={signInPath(layout)} />;
  if (!tosValid) return <Navigate replace to={TERMS_PATH} />;
  return <Suspense fallback={null}>{children}</Suspense>;
}

function ProfileRoute() {
  const signingOut = useSession((s) => s.signingOut);
  const requestSupport = useRequestSupport();
  return <ProfilePage onSignOut={signOut} isSigningOut={signingOut} onRequestSupport={requestSupport} />;
}

export function AppRoutes({ layout }: { layout: LayoutMode }) {
  const signedIn = useSession((s) => s.signedIn);
  return (
    <Routes>
      <Route path="/" element={<Navigate replace to={signedIn ? '/workspaces' : signInPath(layout)} />} />
      <Route path="/login" element={<SignInPage />} />
      <Route path="/signup-or-login" element={<SignUpOrLoginPage />} />
      <Route path="/signup" element={<SignUpPage />} />
      <Route path={TERMS_PATH} element={signedIn ? <TermsOfServicePage /> : <SignUpOrLoginPage />} />
      <Route path="/workspaces" element={<Protected layout={layout}><WorkspacesPage /></Protected>} />
      <Route path="/people" element={<Protected layout={layout}><PeoplePage /></Protected>} />
      <Route path="/vault" element={<Protected layout={layout}><VaultPage /></Protected>} />
      <Route path="/profile" element={<Protected layout={layout}><ProfileRoute /></Protected>} />
      {/* The host opens its start document "/index.html"; that and any other unknown path start over at "/". */}
      <Route path="*" element={<Navigate replace to="/" />} />
    </Routes>
  );
}
