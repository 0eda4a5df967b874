// Local processes for the end-to-end tests and benchmarks: finding the built executables, free
// loopback ports, and starting and stopping talvo-services.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The executable named by the environment variable, else the first of the repo-relative builds. */
export function builtBinary(variable, builds, what) {
  const found = [process.env[variable], ...builds.map((build) => path.join(repo, build))].find((candidate) => candidate && existsSync(candidate));
  if (!found) throw new Error(`${what} is not built: set ${variable} or build out/ first`);
  return found;
}

/** talvo-services: TALVO_SERVICES_BIN, else the official build, else the services' own build tree. */
export const servicesBinary = () =>
  builtBinary('TALVO_SERVICES_BIN', ['out/services/talvo-services', 'out-services/services/talvo-services'], 'talvo-services');

export async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

/** Sends `signal`, then SIGKILL after 5 s; resolves once the child has exited. */
export function stopChild(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const exited = once(child, 'exit').then(() => undefined);
  child.kill(signal);
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  return exited.finally(() => clearTimeout(timer));
}

/**
 * Starts talvo-services with its data and SMS outbox in `work`, on a port it chooses itself (no race
 * for a free port), and resolves once it listens. Its output goes to `log` (a writable stream).
 */
export async function startServices(work, log, { binary = servicesBinary(), flags = [] } = {}) {
  const outbox = path.join(work, 'sms-outbox.jsonl');
  const dataDir = path.join(work, 'data');
  writeFileSync(outbox, ''); // read before the first code is texted
  const child = spawn(binary, ['--port', '0', '--data-dir', dataDir, '--sms-outbox', outbox, ...flags], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stderr.pipe(log);
  try {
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
    return { child, url, outbox, dataDir, stop: () => stopChild(child) };
  } catch (error) {
    await stopChild(child);
    throw error;
  }
}
