// The whole app on loopback for one test run: talvo-services with its own data and SMS outbox, the
// interface bundle built for its port, and a static server for that bundle.
import { createWriteStream, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildBundle, serveBundle } from './bundle.mjs';
import { startServices } from './processes.mjs';

/**
 * Starts it all (`serve`: the options of serveBundle; `servicesFlags`: more talvo-services flags;
 * `settings`: more keys for the bundle's settings profile); the services' output goes to
 * artifacts/talvo-services.log.
 */
export async function startApp(artifacts, { prefix = 'talvo-e2e-', serve, servicesFlags = [], settings } = {}) {
  mkdirSync(artifacts, { recursive: true });
  const work = mkdtempSync(path.join(os.tmpdir(), prefix));
  const log = createWriteStream(path.join(artifacts, 'talvo-services.log'));
  let services;
  let server;
  try {
    services = await startServices(work, log, { flags: servicesFlags });
    server = await serveBundle(buildBundle(work, services.url, settings), serve);
  } catch (error) {
    await services?.stop();
    log.end();
    rmSync(work, { recursive: true, force: true });
    throw error;
  }
  return {
    services,
    appUrl: server.url,
    async stop() {
      await server.close();
      await services.stop();
      log.end();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

const textedTo = (outbox, mobileNumber) =>
  readFileSync(outbox, 'utf8')
    .split('\n')
    .filter((line) => line.trim())
    .map((line) => JSON.parse(line))
    .filter((entry) => entry.mobile_number === mobileNumber);

/** The codes texted to a number so far, oldest first, from the outbox's JSON lines. */
export function textedCodes(outbox, mobileNumber) {
  return textedTo(outbox, mobileNumber).filter((entry) => typeof entry.code === 'string');
}

/** The invitations texted to a number so far, oldest first: `{mobile_number, text, invitation_id, at}`. */
export function textedInvitations(outbox, mobileNumber) {
  return textedTo(outbox, mobileNumber).filter((entry) => typeof entry.text === 'string');
}

/** Polls `probe` until it returns something other than undefined, or fails with `what` after timeoutMs. */
export async function eventually(probe, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await probe();
    if (last !== undefined) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** Waits for the code texted after `before` codes had gone to the number. */
export const nextCode = (outbox, mobileNumber, before, timeoutMs = 10000) =>
  eventually(() => textedCodes(outbox, mobileNumber)[before]?.code, `a code texted to ${mobileNumber}`, timeoutMs);

/** One JSON call to the services; fails with the status and the answer's text unless it is a 2xx. */
export async function callServices(baseUrl, method, route, { body, token, headers = {} } = {}) {
  const response = await fetch(`${baseUrl}${route}`, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}), ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${text}`);
  return text ? JSON.parse(text) : undefined;
}

/** A code texted to the number and the SMS grant with it; resolves with the token set. */
export async function signInWithCode({ url, outbox }, mobileNumber, headers = {}) {
  const before = textedCodes(outbox, mobileNumber).length;
  await callServices(url, 'GET', `/auth/mobile-verification-code/${encodeURIComponent(mobileNumber)}`, { headers });
  return callServices(url, 'POST', '/auth/oauth/token', {
    body: { grant_type: 'passwordless-sms', mobile_number: mobileNumber, verification_code: await nextCode(outbox, mobileNumber, before) },
    headers,
  });
}

/** An account made the way the sign-up screen makes it, terms not yet accepted; resolves with its token set. */
export async function createAccount(services, mobileNumber, firstName, lastName) {
  const signUp = { rootsource: 'account_creation' };
  const grant = await signInWithCode(services, mobileNumber, signUp);
  const { url } = services;
  return callServices(url, 'POST', '/auth/signup', {
    body: { first_name: firstName, last_name: lastName, company_name: '', mobile_number: mobileNumber, email_address: '' },
    token: grant.access_token,
    headers: signUp,
  });
}
