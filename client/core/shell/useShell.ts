import { useSession } from './session';
import { completeSignIn, completeSignUp, signOut } from './shellServices';
import { useLayoutMode, type LayoutMode } from './useLayoutMode';

export interface Shell {
  signedIn: boolean;
  tosValid: boolean;
  signingOut: boolean;
  layout: LayoutMode;
  completeSignIn: () => Promise<void>;
  completeSignUp: () => void;
  signOut: () => Promise<void>;
}

/** What the screens get from the shell. */
export function useShell(): Shell {
  const signedIn = useSession((s) => s.signedIn);
  const tosValid = useSession((s) => s.tosValid);
  const signingOut = useSession((s) => s.signingOut);
  const layout = useLayoutMode();
  return { signedIn, tosValid, signingOut, layout, completeSignIn, completeSignUp, signOut };
}
