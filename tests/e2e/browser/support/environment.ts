// One fresh loopback app per run (support/app.mjs: services with their own data and SMS outbox, the
// bundle built for their port, a static server answering index.html for unknown paths as the host
// does), handed to the workers through the environment.
import { startApp } from '../../support/app.mjs';

export { repo } from '../../support/processes.mjs';

/** What the tests read from process.env (globalSetup sets it, workers inherit it). */
export const ENV = {
  appUrl: 'TALVO_E2E_APP_URL',
  servicesUrl: 'TALVO_E2E_SERVICES_URL',
  outbox: 'TALVO_E2E_OUTBOX',
} as const;

export function required(name: string): string {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through playwright.config.ts`);
  return value;
}

/** Starts everything and returns the function that stops it again. */
export async function startEnvironment(artifacts: string): Promise<() => Promise<void>> {
  // The demo accounts and their conversations: two-user tests sign in as them.
  const app = await startApp(artifacts, { servicesFlags: ['--seed', 'demo'] });
  process.env[ENV.appUrl] = app.appUrl;
  process.env[ENV.servicesUrl] = app.services.url;
  process.env[ENV.outbox] = app.services.outbox;
  return app.stop;
}
