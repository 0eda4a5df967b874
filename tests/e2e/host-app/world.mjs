// A fresh world for the app in the desktop window: talvo-services on a free port with its own data and
// SMS outbox, an interface bundle built for that port, and a static server the host loads it from.
//
// Why a served bundle instead of the embedded one: the bundle compiled into `talvo` names the services
// at 127.0.0.1:8600, which a test must not take (it may be `make run`'s). Re-embedding a bundle per run
// would mean relinking the host, so the window loads the bundle built for this run's port through
// `--dev-url`; the bridge is then defined on that server's origin, exactly as on the embedded one.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createWriteStream, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildBundle, serveBundle } from '../support/bundle.mjs';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The services executable: TALVO_SERVICES_BIN, else the official build, else the services' own tree. */
export function servicesBinary() {
  const candidates = [
    process.env.TALVO_SERVICES_BIN,
    path.join(repo, 'out/services/talvo-services'),
    path.join(repo, 'out-services/services/talvo-services'),
  ];
  const found = candidates.find((candidate) => candidate && existsSync(candidate));
  if (!found) throw new Error('talvo-services is not built: set TALVO_SERVICES_BIN or build out/ first');
  return found;
}

function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const exited = once(child, 'exit');
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  return exited.finally(() => clearTimeout(timer));
}

/** Starts talvo-services on a port of its own choosing and resolves with its base URL once it listens. */
async function startServices(work, log) {
  const outbox = path.join(work, 'sms-outbox.jsonl');
  writeFileSync(outbox, ''); // read before the first code is texted
  const child = spawn(servicesBinary(), ['--port', '0', '--data-dir', path.join(work, 'data'), '--sms-outbox', outbox], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stderr.pipe(log);
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      log.write(chunk);
      out += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (match) resolve(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`talvo-services exited with ${code} before listening`)));
  });
  return { child, url, outbox };
}

/** The codes texted to a number so far, oldest first, from the outbox's JSON lines. */
function textedCodes(outbox, mobileNumber) {
  return readFileSync(outbox, 'utf8')
    .split('\n')
    .filter((line) => line.trim())
    .map((line) => JSON.parse(line))
    .filter((entry) => entry.mobile_number === mobileNumber)
    .map((entry) => entry.code);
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

/**
 * Starts services, bundle and static server (`serve`: the options of serveBundle). Returns the world:
 * `appUrl`, `servicesUrl`, `codesSent`, `nextCode`, `createAccount`, `pause()`/`resume()`, `pushMuted`,
 * and `stop()`.
 */
export async function startWorld(artifacts, { serve } = {}) {
  const work = mkdtempSync(path.join(os.tmpdir(), 'talvo-host-app-'));
  const log = createWriteStream(path.join(artifacts, 'talvo-services.log'));
  let services;
  let server;
  try {
    services = await startServices(work, log);
    server = await serveBundle(buildBundle(work, services.url), serve);
  } catch (error) {
    if (services) await stop(services.child);
    log.end();
    rmSync(work, { recursive: true, force: true });
    throw error;
  }

  async function call(method, route, { body, token, headers = {} } = {}) {
    const response = await fetch(`${services.url}${route}`, {
      method,
      headers: {
        'Content-Type': 'application/json',
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
        ...headers,
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${text}`);
    return text ? JSON.parse(text) : undefined;
  }

  const codesSent = (mobileNumber) => textedCodes(services.outbox, mobileNumber).length;
  const nextCode = (mobileNumber, before) =>
    eventually(() => textedCodes(services.outbox, mobileNumber)[before], `a code texted to ${mobileNumber}`);

  return {
    appUrl: server.url,
    servicesUrl: services.url,
    codesSent,
    nextCode,
    /** An account made as the sign-up screen makes it, terms accepted; resolves with its access token. */
    async createAccount(mobileNumber, firstName, lastName) {
      const signUp = { rootsource: 'account_creation' };
      const before = codesSent(mobileNumber);
      await call('GET', `/auth/mobile-verification-code/${encodeURIComponent(mobileNumber)}`, { headers: signUp });
      const grant = await call('POST', '/auth/oauth/token', {
        body: { grant_type: 'passwordless-sms', mobile_number: mobileNumber, verification_code: await nextCode(mobileNumber, before) },
        headers: signUp,
      });
      const session = await call('POST', '/auth/signup', {
        body: { first_name: firstName, last_name: lastName, company_name: '', mobile_number: mobileNumber, email_address: '' },
        token: grant.access_token,
        headers: signUp,
      });
      await call('PUT', '/mgmt/user-profiles/me/agreeOnTerms/2', { token: session.access_token });
      return session.access_token;
    },
    /** Freezes the services process: requests are accepted by the kernel but not answered until resume(). */
    pause() {
      services.child.kill('SIGSTOP');
    },
    resume() {
      services.child.kill('SIGCONT');
    },
    /** The push-muting state the people service holds for the token's user. */
    async pushMuted(token) {
      return (await call('GET', '/mgmt/user-profiles/me/push_notifications', { token })).muted;
    },
    async stop() {
      await server.close();
      services.child.kill('SIGCONT');
      await stop(services.child);
      log.end();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

/**
 * Wraps a test body: when it fails, keeps a screenshot of the window (`failed-<name>.png`) and adds the
 * page's path and the start of its text to the error, since CI keeps the output and not the screenshots.
 * `getHost` is called at failure time (the host is started in `before`).
 */
export const withEvidence = (getHost, name, body) => async () => {
  try {
    await body();
  } catch (error) {
    const host = getHost();
    if (host?.windowManager('exists')) await host.screenshot(`failed-${name}`).catch(() => undefined);
    const seen = await host?.driver
      .executeScript('return location.pathname + " | " + document.body.innerText.replace(/\\s+/g, " ").slice(0, 300)')
      .catch(() => undefined);
    if (seen && error instanceof Error) error.message += ` (page: ${seen})`;
    throw error;
  }
};
