import { useEffect } from 'react';
import { isAuthenticated } from '../core/session/tokens';
import { useSession } from '../core/session/session';
import { signOut } from './shellServices';

/** Another window of this origin removed the access token: sign this one out too. */
export function useSignOutByOtherWindow(): void {
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.storageArea !== localStorage) return;
      if (useSession.getState().signedIn && !isAuthenticated()) void signOut();
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);
}
