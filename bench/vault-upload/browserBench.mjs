// What the vault upload benchmarks share: the memory and CPU of processes (Linux /proc), the random
// source file, and the benchmark page (the interface layer's upload engine) in Debian's Chromium.
import { randomFillSync } from 'node:crypto';
import { closeSync, openSync, readFileSync, readdirSync, writeFileSync, writeSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { CHROMIUM_ARGS } from '../../tests/e2e/support/chromium.mjs';
import { freePort } from '../../tests/e2e/support/processes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
// The client's own tool chain: its Vite builds the page, its Playwright drives Debian's Chromium.
const clientRequire = createRequire(path.join(repo, 'client/package.json'));
const { chromium } = clientRequire('playwright-core');
const vite = await import(pathToFileURL(path.join(repo, 'client/node_modules/vite/dist/node/index.js')).href);

export const MiB = 1024 * 1024;
const CLOCK_TICKS = 100; // USER_HZ on Linux
// Lets the page drop the allocation that told its renderer process apart before anything is measured.
const BENCH_CHROMIUM_ARGS = [...CHROMIUM_ARGS, '--js-flags=--expose-gc'];

// ---- processes and their memory (Linux /proc) ----

export function readProc(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, 'utf8');
  } catch {
    return '';
  }
}

/** VmRSS and VmHWM in bytes. */
export function memoryOf(pid) {
  const status = readProc(pid, 'status');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? 0) * 1024;
  return { rss: field('VmRSS'), hwm: field('VmHWM') };
}

/** User and system CPU seconds so far. */
export function cpuSecondsOf(pid) {
  const stat = readProc(pid, 'stat');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS;
}

/** Writing 5 to clear_refs starts the peak (VmHWM) over from the current size. */
export function resetPeak(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

export function descendants(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readProc(entry, 'stat');
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  const found = [];
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      found.push(child);
      walk(child);
    }
  };
  walk(root);
  return found;
}

function chromiumKind(pid) {
  // Processes forked by the zygote rewrite their title into one space-separated line.
  const cmdline = readProc(pid, 'cmdline').split(/[\0 ]/);
  const type = cmdline.find((arg) => arg.startsWith('--type='))?.slice(7);
  if (type === 'utility') return cmdline.find((arg) => arg.startsWith('--utility-sub-type='))?.slice(19) ?? 'utility';
  return type ?? 'browser';
}

/** Samples VmRSS every 20 ms besides the kernel's own peak, as a cross-check. */
export function startSampling(pids) {
  const sampled = new Map(pids.map((pid) => [pid, 0]));
  const sample = () => {
    for (const pid of pids) sampled.set(pid, Math.max(sampled.get(pid), memoryOf(pid).rss));
  };
  sample();
  const timer = setInterval(sample, 20);
  return () => {
    clearInterval(timer);
    sample();
    return new Map(pids.map((pid) => [pid, { hwm: memoryOf(pid).hwm, sampled: sampled.get(pid) }]));
  };
}

/** Random bytes on disk: the page uploads them as a File, which it reads by slices. */
/**
 * Runs one step with the peaks of the watched processes (`[label, pid]`) reset before it. Resolves with
 * what `run` gave, plus `before` (RSS), `peaks` ({hwm, sampled}) and `cpu` (seconds) by pid.
 */
export async function measureStep(watched, run) {
  for (const [, pid] of watched) resetPeak(pid);
  const before = new Map(watched.map(([, pid]) => [pid, memoryOf(pid).rss]));
  const cpuBefore = new Map(watched.map(([, pid]) => [pid, cpuSecondsOf(pid)]));
  const stop = startSampling(watched.map(([, pid]) => pid));
  const result = await run();
  const peaks = stop();
  const cpu = new Map(watched.map(([, pid]) => [pid, cpuSecondsOf(pid) - cpuBefore.get(pid)]));
  return { ...result, before, peaks, cpu };
}

export function writeSource(file, size) {
  const block = Buffer.alloc(8 * MiB);
  const fd = openSync(file, 'w');
  try {
    for (let written = 0; written < size; written += block.length) {
      randomFillSync(block);
      writeSync(fd, block, 0, Math.min(block.length, size - written));
    }
  } finally {
    closeSync(fd);
  }
}

// ---- the page ----

async function servePage(work) {
  const root = path.join(here, 'page');
  const outDir = path.join(work, 'page');
  const common = { configFile: false, root, logLevel: 'warn', cacheDir: path.join(work, 'vite-cache') };
  await vite.build({ ...common, build: { outDir, emptyOutDir: true, target: 'es2022' } });
  const port = await freePort();
  const server = await vite.preview({ ...common, build: { outDir }, preview: { host: '127.0.0.1', port, strictPort: true } });
  return { url: `http://127.0.0.1:${port}/`, close: () => server.close() };
}

/**
 * Of several processes, the one that holds a page: the one that grows when `allocate()` makes the page
 * hold 256 MiB (dropped again by `release()`).
 */
export async function processThatGrows(candidates, allocate, release) {
  if (candidates.length === 1) return candidates[0];
  const before = new Map(candidates.map((pid) => [pid, memoryOf(pid).rss]));
  await allocate(256 * MiB);
  const grown = candidates.map((pid) => [pid, memoryOf(pid).rss - before.get(pid)]).sort((a, b) => b[1] - a[1]);
  await release();
  if (!grown.length || grown[0][1] < 128 * MiB) throw new Error("cannot tell the page's process");
  return grown[0][0];
}

/**
 * Chromium (headless) with the benchmark page open and its file input holding `source`. Returns the
 * page, the browser, the watched processes of Chromium (`[label, pid]`, the page's renderer first) and
 * `close()`.
 */
export async function openBenchPage(work, { chromiumPath, source, size }) {
  const server = await servePage(work);
  let browser;
  try {
    browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: BENCH_CHROMIUM_ARGS });
    const page = await (await browser.newContext()).newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.vaultUploadBench !== undefined);
    // Playwright starts the browser as a child of this process.
    const browserPid = descendants(process.pid).find((pid) =>
      chromiumKind(pid) === 'browser' && path.basename(readProc(pid, 'cmdline').split('\0')[0]).startsWith('chrom'));
    if (!browserPid) throw new Error('no browser process found');
    const renderer = await processThatGrows(
      descendants(browserPid).filter((pid) => chromiumKind(pid) === 'renderer'),
      (bytes) => page.evaluate((n) => window.vaultUploadBench.allocate(n), bytes),
      () => page.evaluate(() => window.vaultUploadBench.release()),
    );
    const network = descendants(browserPid).find((pid) => chromiumKind(pid) === 'network.mojom.NetworkService');
    await page.setInputFiles('#source', source);
    const taken = await page.evaluate(() => window.vaultUploadBench.takeFile());
    if (taken !== size) throw new Error(`the page's File holds ${taken} bytes`);
    return {
      page,
      browser,
      watched: [['renderer (web)', renderer], ['browser', browserPid], ...(network ? [['network service', network]] : [])],
      async close() {
        await browser.close();
        await server.close();
      },
    };
  } catch (error) {
    await browser?.close();
    await server.close();
    throw error;
  }
}
