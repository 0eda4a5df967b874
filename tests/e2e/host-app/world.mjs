// A fresh world for the app in the desktop window: the loopback app of support/app.mjs (services,
// bundle built for their port, static server the host loads it from) and what the tests do with it.
//
// Why a served bundle instead of the embedded one: the bundle compiled into `talvo` names the services
// at 127.0.0.1:8600, which a test must not take (it may be `make run`'s). Re-embedding a bundle per run
// would mean relinking the host, so the window loads the bundle built for this run's port through
// `--dev-url`; the bridge is then defined on that server's origin, exactly as on the embedded one.
import { callServices, createAccount, nextCode, startApp, textedCodes } from '../support/app.mjs';

export { eventually } from '../support/app.mjs';
export { repo } from '../support/processes.mjs';

/**
 * Starts services, bundle and static server (`serve`: the options of serveBundle; `servicesFlags`: more
 * talvo-services flags; `settings`: more keys for the bundle's settings profile). Returns the world:
 * `appUrl`, `servicesUrl`, `dataDir` and `servicesPid` (the services'), `codesSent`, `nextCode`,
 * `createAccount`, `pause()`/`resume()`, `pushMuted`, and `stop()`.
 */
export async function startWorld(artifacts, { serve, servicesFlags, settings } = {}) {
  const app = await startApp(artifacts, { prefix: 'talvo-host-app-', serve, servicesFlags, settings });
  const { services } = app;

  const call = (method, route, options) => callServices(services.url, method, route, options);
  const codesSent = (mobileNumber) => textedCodes(services.outbox, mobileNumber).length;

  return {
    appUrl: app.appUrl,
    servicesUrl: services.url,
    dataDir: services.dataDir,
    servicesPid: services.child.pid,
    codesSent,
    nextCode: (mobileNumber, before) => nextCode(services.outbox, mobileNumber, before),
    /** An account made as the sign-up screen makes it, terms accepted; resolves with its access token. */
    async createAccount(mobileNumber, firstName, lastName) {
      const session = await createAccount(services, mobileNumber, firstName, lastName);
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
      services.child.kill('SIGCONT');
      await app.stop();
    },
  };
}

/**
 * Wraps a test body: when it fails, keeps a screenshot of the window (`failed-<name>.png`) and adds the
 * page's path and the start of its text to the error, since CI keeps the output and not the screenshots.
 * `getHost` is called at failure time (the host is started in `before`).
 */
export const withEvidence = (getHost, name, body) => async (t) => {
  try {
    await body(t);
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
