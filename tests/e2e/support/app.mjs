// The whole app on loopback for one test run: talvo-services with its own data and SMS outbox, the
// interface bundle built for its port, and a static server for that bundle.
import { createWriteStream, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildBundle, serveBundle } from './bundle.mjs';
import { startServices } from './processes.mjs';

/** Starts it all (`serve`: the options of serveBundle); the services' output goes to artifacts/talvo-services.log. */
export async function startApp(artifacts, { prefix = 'talvo-e2e-', serve } = {}) {
  mkdirSync(artifacts, { recursive: true });
  const work = mkdtempSync(path.join(os.tmpdir(), prefix));
  const log = createWriteStream(path.join(artifacts, 'talvo-services.log'));
  let services;
  let server;
  try {
    services = await startServices(work, log);
    server = await serveBundle(buildBundle(work, services.url), serve);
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

/** The codes texted to a number so far, oldest first, from the outbox's JSON lines. */
export function textedCodes(outbox, mobileNumber) {
  return readFileSync(outbox, 'utf8')
    .split('\n')
    .filter((line) => line.trim())
    .map((line) => JSON.parse(line))
    .filter((entry) => entry.mobile_number === mobileNumber);
}
