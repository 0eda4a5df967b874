// What the client benchmarks that drive Debian's Chromium share: their options, the interface bundle as
// the product builds it (its services at an address nothing listens on: each driver answers them by
// route interception), the browser, and the pages of their own that they build as references.
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { buildBundle, serveBundle } from '../../tests/e2e/support/bundle.mjs';
import { CHROMIUM_ARGS } from '../../tests/e2e/support/chromium.mjs';
import { freePort } from '../../tests/e2e/support/processes.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = createRequire(path.join(repo, 'client/package.json'))('playwright-core');

// Nothing listens here: the driver answers every request to it.
export const SERVICES = 'http://127.0.0.1:9';
// Frames as fast as the page can make them, so that a frame's time is its work, not the display's rate.
const ARGS = [...CHROMIUM_ARGS, '--disable-gpu-vsync', '--disable-frame-rate-limit'];

/** `--chromium PATH` and `--rounds N` (`rounds` when not given); `counts` names a driver's own counts and their defaults. */
export function benchOptions(rounds, counts = {}) {
  const own = Object.fromEntries(Object.entries(counts).map(([name, value]) => [name, { type: 'string', default: String(value) }]));
  const { values } = parseArgs({
    options: { chromium: { type: 'string', default: '/usr/bin/chromium' }, rounds: { type: 'string', default: String(rounds) }, ...own },
  });
  return { ...Object.fromEntries(Object.keys(counts).map((name) => [name, Number(values[name])])), chromium: values.chromium, rounds: Number(values.rounds) };
}

/**
 * Resolves with `body({ browser, appUrl, work })`, the bundle served and the browser launched; `work` is removed after.
 * `services`: where the bundle's services are (real ones, for a driver that measures against them).
 */
export async function withBundleAndBrowser(name, chromiumPath, body, services = SERVICES) {
  const work = mkdtempSync(path.join(os.tmpdir(), `talvo-bench-${name}-`));
  try {
    const bundle = await serveBundle(buildBundle(work, services));
    try {
      const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ARGS });
      try {
        return await body({ browser, appUrl: bundle.url, work });
      } finally {
        await browser.close();
      }
    } finally {
      await bundle.close();
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/** Builds the page in `root` with Vite (`config` added to its settings) into `work` and serves it on a free port. */
export async function servePage(root, work, config = {}) {
  const vite = await import(pathToFileURL(path.join(repo, 'client/node_modules/vite/dist/node/index.js')).href);
  const common = { configFile: false, root, logLevel: 'warn', cacheDir: path.join(work, 'vite-cache'), ...config };
  const outDir = path.join(work, `page-${path.basename(root)}`);
  await vite.build({ ...common, build: { outDir, emptyOutDir: true, target: 'es2022' } });
  const port = await freePort();
  const server = await vite.preview({ ...common, build: { outDir }, preview: { host: '127.0.0.1', port, strictPort: true } });
  return { url: `http://127.0.0.1:${port}/`, close: () => server.close() };
}
