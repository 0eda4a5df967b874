import { createContext, useContext } from 'react';
import { useLayoutMode, type LayoutMode } from '../ui/useLayoutMode';
import { useSession } from './session';

/** The session steps the composition root carries out; screens reach them through `useShell`. */
export interface ShellActions {
  completeSignIn: () => Promise<void>;
  completeSignUp: () => void;
  signOut: () => Promise<void>;
}

export interface Shell extends ShellActions {
  signedIn: boolean;
  tosValid: boolean;
  signingOut: boolean;
  layout: LayoutMode;
}

const notProvided = (): never => {
  throw new Error('the shell actions are not provided');
};

export const ShellActionsContext = createContext<ShellActions>({
  completeSignIn: notProvided,
  completeSignUp: notProvided,
  signOut: notProvided,
});

/** What the screens get from the shell. */
export function useShell(): Shell {
  const signedIn = useSession((s) => s.signedIn);
  const tosValid = useSession((s) => s.tosValid);
  const signingOut = useSession((s) => s.signingOut);
  const layout = useLayoutMode();
  const actions = useContext(ShellActionsContext);
  return { signedIn, tosValid, signingOut, layout, ...actions };
}
