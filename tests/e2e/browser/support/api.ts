// Direct calls to the local services, for accounts a test needs before it opens the browser.
import { createAccount as createAccountOf } from '../../support/app.mjs';
import { ENV, required } from './environment';

/** An account made the way the sign-up screen makes it, without accepting the terms. */
export async function createAccount(mobileNumber: string, firstName: string, lastName: string): Promise<void> {
  await createAccountOf({ url: required(ENV.servicesUrl), outbox: required(ENV.outbox) }, mobileNumber, firstName, lastName);
}
