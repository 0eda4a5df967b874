import { create } from 'zustand';
import { isAuthenticated, onTokenSetChange } from './tokens';

export const TOS_VALID_KEY = 'tos_valid';

export interface SessionState {
  /** An access token is stored. */
  signedIn: boolean;
  /** The stored terms flag reads "true". */
  tosValid: boolean;
  /** The sign-out sequence is running (the profile screen shows progress). */
  signingOut: boolean;
  /** The version gate's dialog is open; invitation dialogs wait behind it. */
  updatePromptShown: boolean;
}

function readStoredSession(): Pick<SessionState, 'signedIn' | 'tosValid'> {
  return { signedIn: isAuthenticated(), tosValid: localStorage.getItem(TOS_VALID_KEY) === 'true' };
}

/** The shell's view of the sign-in state, kept in step with local storage. */
export const useSession = create<SessionState>(() => ({
  ...readStoredSession(),
  signingOut: false,
  updatePromptShown: false,
}));

export function syncSessionFromStorage(): void {
  useSession.setState(readStoredSession());
}

onTokenSetChange(syncSessionFromStorage);

/** Writes the terms flag from a profile or a terms answer: "true" only for a true value. */
export function writeTosValid(tosValid: unknown): void {
  localStorage.setItem(TOS_VALID_KEY, tosValid === true ? 'true' : 'false');
  syncSessionFromStorage();
}
