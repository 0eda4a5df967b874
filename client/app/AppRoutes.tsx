import { lazy, Suspense, type ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import SignInPage from '../identity/components/SignInPage';
import SignUpOrLoginPage from '../identity/components/SignUpOrLoginPage';
import { usePhoneNumbersLoaded } from '../identity/phoneNumber/usePhoneNumbersLoaded';
import { useSession } from '../core/session/session';
import { signInPath, type LayoutMode } from '../core/ui/useLayoutMode';
import { afterSignedInPart } from './signedInPart';

// Each page runs its queries with the operations the signed-in part registers, so it loads after that.
// Sign-up and the terms end in a session, which the signed-in part must be there to follow.
const signedInPages = {
  signUp: afterSignedInPart(() => import('../identity/components/SignUpPage')),
  terms: afterSignedInPart(() => import('../identity/components/TermsOfServicePage')),
  workspaces: afterSignedInPart(() => import('../workspaces/components/WorkspacesPage')),
  people: afterSignedInPart(() => import('../people/components/PeoplePage')),
  vault: afterSignedInPart(() => import('../vault/components/VaultPage')),
  profile: afterSignedInPart(() => import('./ProfileRoute')),
};
const SignUpPage = lazy(signedInPages.signUp);
const TermsOfServicePage = lazy(signedInPages.terms);
const WorkspacesPage = lazy(signedInPages.workspaces);
const PeoplePage = lazy(signedInPages.people);
const VaultPage = lazy(signedInPages.vault);
const ProfileRoute = lazy(signedInPages.profile);

/** Fetches every signed-in page, so that opening one later needs no network. */
export function prefetchSignedInPages(): void {
  for (const load of Object.values(signedInPages)) void load().catch(() => undefined);
}

export const TERMS_PATH = '/terms-of-service-agreement';

/** Where "/" leads: the main tabs when signed in, the sign-in screen of the layout otherwise. */
export function rootPath(signedIn: boolean, layout: LayoutMode): string {
  return signedIn ? '/workspaces' : signInPath(layout);
}

/**
 * The path the app starts at: "/" and the host's start document "/index.html" lead on before the first
 * render, so that it renders the first screen at once instead of a redirect to it.
 */
export function startPath(pathname: string, signedIn: boolean, layout: LayoutMode): string {
  return pathname === '/' || pathname === '/index.html' ? rootPath(signedIn, layout) : pathname;
}

/** Signed in with accepted terms: the page; signed in otherwise: the terms; signed out: sign-in. */
function Protected({ layout, children }: { layout: LayoutMode; children: ReactNode }) {
  const signedIn = useSession((s) => s.signedIn);
  const tosValid = useSession((s) => s.tosValid);
  if (!signedIn) return <Navigate replace to={signInPath(layout)} />;
  if (!tosValid) return <Navigate replace to={TERMS_PATH} />;
  return <Suspense fallback={null}>{children}</Suspense>;
}

export function AppRoutes({ layout }: { layout: LayoutMode }) {
  const signedIn = useSession((s) => s.signedIn);
  // The identity screens check the number as they render: once more when the numbering metadata is in.
  usePhoneNumbersLoaded();
  return (
    <Routes>
      <Route path="/" element={<Navigate replace to={rootPath(signedIn, layout)} />} />
      <Route path="/login" element={<SignInPage />} />
      <Route path="/signup-or-login" element={<SignUpOrLoginPage />} />
      <Route path="/signup" element={<Suspense fallback={null}><SignUpPage /></Suspense>} />
      <Route path={TERMS_PATH} element={signedIn ? <Suspense fallback={null}><TermsOfServicePage /></Suspense> : <SignUpOrLoginPage />} />
      <Route path="/workspaces" element={<Protected layout={layout}><WorkspacesPage /></Protected>} />
      <Route path="/people" element={<Protected layout={layout}><PeoplePage /></Protected>} />
      <Route path="/vault" element={<Protected layout={layout}><VaultPage /></Protected>} />
      <Route path="/profile" element={<Protected layout={layout}><ProfileRoute /></Protected>} />
      {/* The host opens its start document "/index.html"; that and any other unknown path start over at "/". */}
      <Route path="*" element={<Navigate replace to="/" />} />
    </Routes>
  );
}
