// The interface bundle as the end-to-end tests use it: built for services on a test's own port and
// served over loopback HTTP. Shared by the browser suite and the desktop-window suite.
import { spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { createReadStream, existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { repo } from './processes.mjs';

/** The local settings profile with every base URL moved to `servicesUrl`. */
export function settingsFor(servicesUrl) {
  return readFileSync(path.join(repo, 'client/settings/local.env'), 'utf8').replace(/http:\/\/127\.0\.0\.1:\d+/g, servicesUrl);
}

/**
 * Builds the interface bundle for `servicesUrl` into work/bundle with the client's own Vite; `settings`
 * adds keys to the profile (a shorter delay a test would otherwise sit out).
 */
export function buildBundle(work, servicesUrl, settings = {}) {
  const settingsFile = path.join(work, 'e2e.env');
  const extra = Object.entries(settings).map(([key, value]) => `${key}=${value}\n`);
  writeFileSync(settingsFile, [settingsFor(servicesUrl).replace(/\n?$/, '\n'), ...extra].join(''));
  const outDir = path.join(work, 'bundle');
  const client = path.join(repo, 'client');
  // Each build has an output folder of its own, so suites running side by side may build at once:
  // Vite's one-build-per-project lock would fail the second for no reason.
  const result = spawnSync(path.join(client, 'node_modules/.bin/vite'), ['build', '--bypass-lock', '--logLevel', 'warn'], {
    cwd: client,
    env: { ...process.env, TALVO_SETTINGS: settingsFile, TALVO_BUNDLE_OUT: outDir },
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  if (result.status !== 0) throw new Error(`bundle build failed:\n${result.stdout}\n${result.stderr}`);
  return outDir;
}

const MEDIA_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
};

/**
 * Serves `root` on a free loopback port; unknown paths get index.html, as the host's asset origin
 * does. `transformIndex` may rewrite index.html; `onRequest` may answer a request itself (true).
 */
export async function serveBundle(root, { transformIndex, onRequest } = {}) {
  const index = path.join(root, 'index.html');
  const server = http.createServer((request, response) => {
    if (onRequest?.(request, response)) return;
    const pathname = decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname);
    let file = path.normalize(path.join(root, pathname));
    if (!file.startsWith(root + path.sep) || !existsSync(file) || !statSync(file).isFile()) file = index;
    response.writeHead(200, { 'Content-Type': MEDIA_TYPES[path.extname(file)] ?? 'application/octet-stream' });
    if (file === index && transformIndex) response.end(transformIndex(readFileSync(index, 'utf8')));
    else createReadStream(file).pipe(response);
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
