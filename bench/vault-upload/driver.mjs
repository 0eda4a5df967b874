#!/usr/bin/env node
// A large vault upload through the chunked protocol (the interface layer's own engine, in Chromium)
// against one streaming POST of the same File to the same services, round by round, with the peak
// memory of the page's renderer process (and of the browser, network and services processes).
//
// usage: node bench/vault-upload/driver.mjs --services-bin PATH [--size-mib 500] [--rounds 2]
import { createHash, randomFillSync } from 'node:crypto';
import { closeSync, createReadStream, createWriteStream, existsSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, writeSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { callServices, nextCode, textedCodes } from '../../tests/e2e/support/app.mjs';
import { CHROMIUM_ARGS } from '../../tests/e2e/support/chromium.mjs';
import { freePort, startServices } from '../../tests/e2e/support/processes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
// The client's own tool chain: its Vite builds the page, its Playwright drives Debian's Chromium.
const clientRequire = createRequire(path.join(repo, 'client/package.json'));
const { chromium } = clientRequire('playwright-core');
const vite = await import(pathToFileURL(path.join(repo, 'client/node_modules/vite/dist/node/index.js')).href);

const MiB = 1024 * 1024;
const CLOCK_TICKS = 100; // USER_HZ on Linux
const MOBILE_NUMBER = '+12015550100'; // a demo account
// Lets the page drop the allocation that told its renderer process apart before anything is measured.
const BENCH_CHROMIUM_ARGS = [...CHROMIUM_ARGS, '--js-flags=--expose-gc'];

function options() {
  const args = process.argv.slice(2);
  const value = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
  };
  const servicesBin = value('--services-bin', undefined);
  if (!servicesBin || !existsSync(servicesBin)) throw new Error('--services-bin must name a built talvo-services');
  const sizeMib = Number(value('--size-mib', '500'));
  const rounds = Number(value('--rounds', '2'));
  if (!(sizeMib >= 1) || !(rounds >= 1)) throw new Error('--size-mib and --rounds take positive numbers');
  return { servicesBin: path.resolve(servicesBin), size: Math.round(sizeMib * MiB), rounds, chromium: value('--chromium', '/usr/bin/chromium') };
}

// ---- processes and their memory (Linux /proc) ----

function readProc(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, 'utf8');
  } catch {
    return '';
  }
}

/** VmRSS and VmHWM in bytes. */
function memoryOf(pid) {
  const status = readProc(pid, 'status');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? 0) * 1024;
  return { rss: field('VmRSS'), hwm: field('VmHWM') };
}

/** User and system CPU seconds so far. */
function cpuSecondsOf(pid) {
  const stat = readProc(pid, 'stat');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS;
}

/** Writing 5 to clear_refs starts the peak (VmHWM) over from the current size. */
function resetPeak(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

function descendants(root) {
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
function startSampling(pids) {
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

// ---- the services ----

function startBenchServices({ servicesBin, size, rounds }, work) {
  const sizeMib = Math.ceil(size / MiB);
  const flags = ['--seed', 'demo', '--bench-sink',
    '--vault-file-limit-mib', String(sizeMib + 1), '--vault-quota-mib', String((sizeMib + 1) * (rounds + 1))];
  return startServices(work, createWriteStream(path.join(work, 'talvo-services.log')), { binary: servicesBin, flags });
}

async function signIn(services) {
  const before = textedCodes(services.outbox, MOBILE_NUMBER).length;
  await callServices(services.url, 'GET', `/auth/mobile-verification-code/${encodeURIComponent(MOBILE_NUMBER)}`);
  const code = await nextCode(services.outbox, MOBILE_NUMBER, before);
  const tokens = await callServices(services.url, 'POST', '/auth/oauth/token', {
    body: { grant_type: 'passwordless-sms', mobile_number: MOBILE_NUMBER, verification_code: code },
  });
  return tokens.access_token;
}

/** Random bytes on disk: the page uploads them as a File, which it reads by slices. */
function writeSource(file, size) {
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

async function sha256(file) {
  const hash = createHash('sha256');
  for await (const chunk of createReadStream(file)) hash.update(chunk);
  return hash.digest('hex');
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

/** The renderer process of `page`: the one that grows when the page allocates. */
async function rendererOf(browserPid, page) {
  const renderers = () => descendants(browserPid).filter((pid) => chromiumKind(pid) === 'renderer');
  const candidates = renderers();
  if (candidates.length === 1) return candidates[0];
  const before = new Map(candidates.map((pid) => [pid, memoryOf(pid).rss]));
  await page.evaluate((bytes) => window.vaultUploadBench.allocate(bytes), 256 * MiB);
  const grown = candidates.map((pid) => [pid, memoryOf(pid).rss - before.get(pid)]).sort((a, b) => b[1] - a[1]);
  await page.evaluate(() => window.vaultUploadBench.release());
  if (!grown.length || grown[0][1] < 128 * MiB) throw new Error('cannot tell the page renderer process');
  return grown[0][0];
}

// ---- the run ----

const mib = (bytes) => bytes / MiB;
const fixed = (value, digits = 1) => value.toFixed(digits);

async function main() {
  const settings = options();
  const work = mkdtempSync(path.join(os.tmpdir(), 'talvo-bench-upload-'));
  let services;
  let browser;
  let page;
  let server;
  try {
    services = await startBenchServices(settings, work);
    const token = await signIn(services);
    const folder = await callServices(services.url, 'POST', '/household/categories', { body: { name: 'Benchmark' }, token });
    server = await servePage(work);
    browser = await chromium.launch({ executablePath: settings.chromium, headless: true, args: BENCH_CHROMIUM_ARGS });
    page = await (await browser.newContext()).newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.vaultUploadBench !== undefined);
    // Playwright starts the browser as a child of this process.
    const browserPid = descendants(process.pid).find((pid) =>
      chromiumKind(pid) === 'browser' && path.basename(readProc(pid, 'cmdline').split('\0')[0]).startsWith('chrom'));
    if (!browserPid) throw new Error('no browser process found');
    const renderer = await rendererOf(browserPid, page);
    const network = descendants(browserPid).find((pid) => chromiumKind(pid) === 'network.mojom.NetworkService');
    const watched = [
      ['renderer (web)', renderer],
      ['browser', browserPid],
      ...(network ? [['network service', network]] : []),
      ['talvo-services', services.child.pid],
    ];

    const name = `benchmark-${Math.round(mib(settings.size))}MiB.bin`;
    const source = path.join(work, name);
    writeSource(source, settings.size);
    await page.setInputFiles('#source', source);
    const taken = await page.evaluate(() => window.vaultUploadBench.takeFile());
    if (taken !== settings.size) throw new Error(`the page's File holds ${taken} bytes`);

    const measure = async (label, run) => {
      for (const [, pid] of watched) resetPeak(pid);
      const before = new Map(watched.map(([, pid]) => [pid, memoryOf(pid).rss]));
      const cpuBefore = new Map(watched.map(([, pid]) => [pid, cpuSecondsOf(pid)]));
      const stop = startSampling(watched.map(([, pid]) => pid));
      const result = await run();
      const peaks = stop();
      const cpu = new Map(watched.map(([, pid]) => [pid, cpuSecondsOf(pid) - cpuBefore.get(pid)]));
      return { label, ...result, before, peaks, cpu };
    };
    const protocol = () => measure('chunked protocol', async () => {
      const [record] = await callServices(services.url, 'POST', '/household/files', {
        body: {
          category_id: folder.category_id,
          files: [{ name, content_type: 'application/octet-stream', size: settings.size, correlation_id: crypto.randomUUID(), description: '' }],
        },
        token,
      });
      const run = await page.evaluate((o) => window.vaultUploadBench.uploadThroughProtocol(o), {
        vaultFilesUrl: `${services.url}/vault-files`, fileId: record.file_id, name, token,
      });
      const stored = path.join(services.dataDir, 'contents/vault', run.storageKey);
      if (statSync(stored).size !== settings.size) throw new Error('the vault holds a different size');
      return { ms: run.ms, file: stored, note: `${run.progressWrites} progress writes, last ${run.lastPercent} %` };
    });
    const whole = () => measure('one streaming POST', async () => {
      const run = await page.evaluate((o) => window.vaultUploadBench.postWhole(o), { url: `${services.url}/bench-sink`, token });
      if (run.storedBytes !== settings.size) throw new Error(`the sink stored ${run.storedBytes} bytes`);
      return { ms: run.ms, file: path.join(services.dataDir, 'contents/bench-sink/latest'), note: '' };
    });

    const loadBefore = fixed(os.loadavg()[0], 2);
    const results = [];
    for (let round = 1; round <= settings.rounds; round++) {
      // Alternating the order evens out whatever the first of a pair pays for the second.
      const order = round % 2 === 1 ? [protocol, whole] : [whole, protocol];
      for (const step of order) results.push({ round, ...(await step()) });
    }
    const sourceHash = await sha256(source);
    const sameBytes = (await sha256(results.findLast((r) => r.label === 'chunked protocol').file)) === sourceHash &&
      (await sha256(results.findLast((r) => r.label === 'one streaming POST').file)) === sourceHash;

    const chromiumVersion = browser.version();
    console.log(`vault upload of ${fixed(mib(settings.size), 0)} MiB from Chromium ${chromiumVersion} (headless) to talvo-services on 127.0.0.1`);
    console.log(`${os.cpus().length} cores, load average ${loadBefore} before and ${fixed(os.loadavg()[0], 2)} after the run (other work moves the figures)`);
    console.log('memory: peak = VmHWM over the step (reset before it), RSS before it in brackets, MiB');
    console.log('');
    const table = (heads, rows) => {
      const widths = heads.map((head, i) => Math.max(head.length, ...rows.map((row) => row[i].length)));
      const line = (cells) => cells.map((cell, i) => (i < 2 ? cell.padEnd(widths[i]) : cell.padStart(widths[i]))).join('  ');
      console.log(line(heads));
      for (const row of rows) console.log(line(row));
      console.log('');
    };
    const labels = watched.map(([label]) => label);
    table(['round', 'path', 's', 'MiB/s', ...labels], results.map((r) => [
      String(r.round), r.label, fixed(r.ms / 1000, 2), fixed(mib(settings.size) / (r.ms / 1000)),
      ...watched.map(([, pid]) => `${fixed(mib(r.peaks.get(pid).hwm), 0)} (${fixed(mib(r.before.get(pid)), 0)})`),
    ]));
    console.log('CPU seconds spent by each process during the step:');
    table(['round', 'path', ...labels], results.map((r) => [
      String(r.round), r.label, ...watched.map(([, pid]) => fixed(r.cpu.get(pid), 2)),
    ]));
    const ratios = [];
    for (let round = 1; round <= settings.rounds; round++) {
      const p = results.find((r) => r.round === round && r.label === 'chunked protocol');
      const w = results.find((r) => r.round === round && r.label === 'one streaming POST');
      ratios.push(w.ms / p.ms);
      console.log(`round ${round}: protocol ${fixed(mib(settings.size) / (p.ms / 1000))} MiB/s vs POST ${fixed(mib(settings.size) / (w.ms / 1000))} MiB/s = ${fixed(w.ms / p.ms, 2)}x  (${p.note})`);
    }
    const total = (label) => results.filter((r) => r.label === label).reduce((sum, r) => sum + r.ms, 0);
    const ratio = total('one streaming POST') / total('chunked protocol');
    console.log(`all rounds: protocol/POST throughput ratio ${fixed(ratio, 2)}x (goal >= 0.70x: ${ratio >= 0.7 ? 'met' : 'NOT met'})`);
    const riseOf = (label) => Math.max(...results.filter((r) => r.label === label).map((r) => r.peaks.get(renderer).hwm - r.before.get(renderer)));
    const peakOf = (label) => Math.max(...results.filter((r) => r.label === label).map((r) => r.peaks.get(renderer).hwm));
    console.log(`renderer (web) peak: protocol ${fixed(mib(peakOf('chunked protocol')), 0)} MiB (at most +${fixed(mib(riseOf('chunked protocol')), 0)} over the step), ` +
      `POST ${fixed(mib(peakOf('one streaming POST')), 0)} MiB (at most +${fixed(mib(riseOf('one streaming POST')), 0)})`);
    console.log(`stored bytes identical to the source on both paths (SHA-256): ${sameBytes ? 'yes' : 'NO'}`);
    if (!sameBytes) process.exitCode = 1;
  } finally {
    await browser?.close();
    await server?.close();
    await services?.stop();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
