// Which message a refused sign-in or sign-up step earns, by HTTP status and service `code`.
import { errorCode, errorStatus, isServiceError } from '../../core/http/httpClient';

export type SignInSendCodeFailure = 'code-failed-to-send' | 'account-locked' | null;
export type CodeGrantFailure = 'retry' | 'attempts-used-up' | null;
export type SignUpFailure = 'authorization' | 'account-locked' | 'invalid-account' | 'unexpected';

const LOCKED = 'attempt-limit-exceeded';

/** Sign-in number step: only two refusals are shown; anything else shows nothing. */
export function signInSendCodeFailure(error: unknown): SignInSendCodeFailure {
  const code = errorCode(error);
  if (code === LOCKED) return 'account-locked';
  if (errorStatus(error) === 400 && code === 'code-failed-to-send') return 'code-failed-to-send';
  return null;
}

function canRetry(error: unknown): boolean {
  if (!isServiceError(error)) return false;
  const data: unknown = error.response?.data;
  return Boolean(data && typeof data === 'object' && 'can_retry' in data && data.can_retry === true);
}

/** The SMS grant refused the code: may the user try the same code again, or are the attempts used up? */
export function codeGrantFailure(error: unknown): CodeGrantFailure {
  if (errorStatus(error) !== 401 || errorCode(error) !== 'passwordless_mobile_authentication_failed') return null;
  return canRetry(error) ? 'retry' : 'attempts-used-up';
}

/** Sign-up "Get Code" and account creation. "invalid-account" only comes from the code request. */
export function signUpFailure(error: unknown): SignUpFailure {
  const code = errorCode(error);
  if (errorStatus(error) === 400 && code === 'mobile-number-authorization-failure') return 'authorization';
  if (code === LOCKED) return 'account-locked';
  if (code === 'invalid-account-information') return 'invalid-account';
  return 'unexpected';
}
