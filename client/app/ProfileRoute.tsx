import ProfilePage from '../identity/components/ProfilePage';
import { useSession } from '../core/session/session';
import { useRequestSupport } from '../people/hooks/useDirectMessages';
import { signOut } from './shellServices';

export default function ProfileRoute() {
  const signingOut = useSession((s) => s.signingOut);
  const requestSupport = useRequestSupport();
  return <ProfilePage onSignOut={signOut} isSigningOut={signingOut} onRequestSupport={requestSupport} />;
}
