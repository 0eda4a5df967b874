import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { useLocation } from 'react-router-dom';
import { hasDefaultQuery } from '../core/state/defaultOperations';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { useSession } from '../core/session/session';

const DIALOG_DELAY_MS = 1000;

/**
 * Signing in during the page's life (not a start that finds tokens, and not on the sign-up pages)
 * fetches the invitations and opens the received-invitations dialog when some arrived.
 */
export function useReceivedInvitationsAfterSignIn(): void {
  const queryClient = useQueryClient();
  const signedIn = useSession((s) => s.signedIn);
  const { pathname } = useLocation();
  const inSession = signedIn && !pathname.includes('signup');
  const previous = useRef(inSession);

  useEffect(() => {
    const becameSignedIn = inSession && !previous.current;
    previous.current = inSession;
    if (!becameSignedIn || !hasDefaultQuery(queryClient, 'getInvitations')) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let cancelled = false;
    void queryClient
      .fetchQuery({ queryKey: queryKeys.getInvitations() })
      .then((invitations) => {
        const received = (invitations as { received?: unknown } | undefined)?.received;
        if (cancelled || !Array.isArray(received) || received.length === 0) return;
        timer = setTimeout(() => {
          if (!useSession.getState().updatePromptShown) useAppStore.getState().setReceivedInvitationsModalIsOpen(true);
        }, DIALOG_DELAY_MS);
      })
      .catch(() => undefined);
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, [inSession, queryClient]);
}
