// Direct calls to the local services, for accounts a test needs before it opens the browser and for
// changes made "elsewhere" while a page is open.
import { callServices, createAccount as createAccountOf, signInWithCode } from '../../support/app.mjs';
import { ENV, required } from './environment';

const services = () => ({ url: required(ENV.servicesUrl), outbox: required(ENV.outbox) });

/** An account made the way the sign-up screen makes it, without accepting the terms. */
export async function createAccount(mobileNumber: string, firstName: string, lastName: string): Promise<void> {
  await createAccountOf(services(), mobileNumber, firstName, lastName);
}

/** Another sign-in of the account, made straight at the services (a second device); its access token. */
export async function signInElsewhere(mobileNumber: string): Promise<string> {
  return (await signInWithCode(services(), mobileNumber)).access_token;
}

/** One call to the services as the holder of `token`. */
export function callAs(token: string, method: string, route: string, body?: unknown): Promise<unknown> {
  return callServices(services().url, method, route, { body, token });
}
