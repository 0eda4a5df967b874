// One fresh world per run: the local services on a free port with their own data and SMS outbox, an
// interface bundle built for that port, and a small static server for it (every unknown path answers
// index.html, as the host does).
import { spawn, type ChildProcess } from 'node:child_process';
import { once } from 'node:events';
import { createWriteStream, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildBundle, serveBundle } from '../../support/bundle.mjs';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../..');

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

/** The services executable: TALVO_SERVICES_BIN, else the official build, else the services' own build tree. */
export function servicesBinary(): string {
  const candidates = [
    process.env.TALVO_SERVICES_BIN,
    path.join(repo, 'out/services/talvo-services'),
    path.join(repo, 'out-services/services/talvo-services'),
  ];
  const found = candidates.find((candidate) => candidate && existsSync(candidate));
  if (!found) throw new Error('talvo-services is not built: set TALVO_SERVICES_BIN or build out/ first');
  return found;
}

export async function freePort(): Promise<number> {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address() as net.AddressInfo;
  server.close();
  await once(server, 'close');
  return port;
}

async function waitForHttp(url: string, child: ChildProcess, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`talvo-services exited with ${child.exitCode} before answering`);
    try {
      await fetch(url);
      return;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  throw new Error(`no answer from ${url} within ${timeoutMs} ms`);
}

function stop(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const exited = once(child, 'exit').then(() => undefined);
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  return exited.finally(() => clearTimeout(timer));
}

/** Starts everything and returns the function that stops it again. */
export async function startEnvironment(artifacts: string): Promise<() => Promise<void>> {
  mkdirSync(artifacts, { recursive: true });
  const work = mkdtempSync(path.join(os.tmpdir(), 'talvo-e2e-'));
  const outbox = path.join(work, 'sms-outbox.jsonl');
  writeFileSync(outbox, '');
  const port = await freePort();
  const log = createWriteStream(path.join(artifacts, 'talvo-services.log'));
  const services = spawn(servicesBinary(), ['--port', String(port), '--data-dir', path.join(work, 'data'), '--sms-outbox', outbox], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  services.stdout?.pipe(log);
  services.stderr?.pipe(log);
  let server: { url: string; close: () => Promise<void> } | undefined;
  try {
    const servicesUrl = `http://127.0.0.1:${port}`;
    const bundle = buildBundle(work, servicesUrl);
    await waitForHttp(`${servicesUrl}/auth/latest-app-versions`, services, 20000);
    server = await serveBundle(bundle);
    process.env[ENV.appUrl] = server.url;
    process.env[ENV.servicesUrl] = servicesUrl;
    process.env[ENV.outbox] = outbox;
  } catch (error) {
    await stop(services);
    rmSync(work, { recursive: true, force: true });
    throw error;
  }
  return async () => {
    await server?.close();
    await stop(services);
    log.end();
    rmSync(work, { recursive: true, force: true });
  };
}
