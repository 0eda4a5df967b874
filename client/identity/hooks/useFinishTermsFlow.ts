import { useCallback, useEffect, useRef } from 'react';
import { useNavigate } from 'react-router-dom';
import { useShell } from '../../core/session/useShell';

const FINISH_DELAY_MS = 200;

/** Keys an earlier release kept for an unfinished sign-up; nothing writes them now. */
const LEGACY_SIGN_UP_KEYS = ['step', 'accountData'];

/**
 * The end of a sign-up or of the terms-only flow: the terms flag is already written from the service's
 * answer; 200 ms later the main page opens and the hub connects afresh.
 */
export function useFinishTermsFlow(): () => void {
  const navigate = useNavigate();
  const { completeSignUp } = useShell();
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);
  return useCallback(() => {
    for (const key of LEGACY_SIGN_UP_KEYS) localStorage.removeItem(key);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => {
      void navigate('/workspaces', { replace: true });
      completeSignUp();
    }, FINISH_DELAY_MS);
  }, [navigate, completeSignUp]);
}
