// Direct calls to the local services, for accounts a test needs before it opens the browser.
import { ENV, required } from './environment';
import { codesSent, nextCode } from './outbox';

interface Tokens {
  access_token: string;
  expires_in: number;
  refresh_token: string;
}

async function call<T>(method: string, path: string, body?: unknown, headers: Record<string, string> = {}): Promise<T> {
  const response = await fetch(`${required(ENV.servicesUrl)}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
  return (text ? JSON.parse(text) : undefined) as T;
}

/** An account made the way the sign-up screen makes it, without accepting the terms. */
export async function createAccount(mobileNumber: string, firstName: string, lastName: string): Promise<void> {
  const signUp = { rootsource: 'account_creation' };
  const before = codesSent(mobileNumber);
  await call('GET', `/auth/mobile-verification-code/${mobileNumber}`, undefined, signUp);
  const code = await nextCode(mobileNumber, before);
  const grant = await call<Tokens>('POST', '/auth/oauth/token', {
    grant_type: 'passwordless-sms',
    mobile_number: mobileNumber,
    verification_code: code,
  }, signUp);
  await call('POST', '/auth/signup', {
    first_name: firstName,
    last_name: lastName,
    company_name: '',
    mobile_number: mobileNumber,
    email_address: '',
  }, { ...signUp, Authorization: `Bearer ${grant.access_token}` });
}
