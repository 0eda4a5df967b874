#!/usr/bin/env node
// A big file dropped on the real desktop window and uploaded by the interface layer (its chunks sent by
// the host itself through upload_file), against the browser path of the vault upload benchmark (the
// same engine in Chromium, reading a File) with the same file and services, in the same run:
// throughput ratio, and the peak memory growth of the window's web process.
//
// usage: node bench/host/window-upload/run.mjs [--size-mib 2048] [--rounds 1] [--chromium /usr/bin/chromium]
// Binaries: TALVO_HOST_BIN, TALVO_X11_TOOL, TALVO_SERVICES_BIN (default out/...). Xvfb when no DISPLAY.
import { linkSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { MiB, descendants, measureStep, openBenchPage, processThatGrows, readProc, writeSource } from '../../vault-upload/browserBench.mjs';
import { startHost } from '../../../tests/e2e/host/harness.mjs';
import { button, memoryOf, sha256, vaultWindow } from '../../../tests/e2e/host-app/vaultWindow.mjs';
import { startWorld } from '../../../tests/e2e/host-app/world.mjs';

function options() {
  const args = process.argv.slice(2);
  const value = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
  };
  const sizeMib = Number(value('--size-mib', '2048'));
  const rounds = Number(value('--rounds', '1'));
  if (!(sizeMib >= 1) || !(rounds >= 1)) throw new Error('--size-mib and --rounds take positive numbers');
  return { size: Math.round(sizeMib * MiB), rounds, chromium: value('--chromium', '/usr/bin/chromium') };
}

const mib = (bytes) => bytes / MiB;
const fixed = (value, digits = 1) => value.toFixed(digits);
const programOf = (pid) => path.basename(readProc(pid, 'cmdline').split('\0')[0]);

/** The RSS of a process every 20 ms, with the wall-clock time of each sample. */
function rssTimeline(pid) {
  const samples = [];
  const sample = () => samples.push([Date.now(), memoryOf(pid).rss]);
  sample();
  const timer = setInterval(sample, 20);
  return () => {
    clearInterval(timer);
    sample();
    return samples;
  };
}

/**
 * Growth while the host sent the chunks: the highest RSS between the first and the last host progress
 * event, over the RSS at the first. What the upload's screen does before and after (the form closing,
 * the record created, the list merged) is outside it.
 */
function growthBetween(samples, from, to) {
  const inside = samples.filter(([at]) => at >= from && at <= to);
  if (!inside.length) return 0;
  return Math.max(...inside.map(([, rss]) => rss)) - inside[0][1];
}

// The window's upload is sent by the host (upload_file): the page sees the file record's creation, the
// host's progress events and the complete request. Time = the create call's answer (the transfer
// starts on it, as the browser page's timer starts at its first chunk) to the complete answer. Chunk
// requests seen by the page would mean the bytes went through it.
// The step's end is awaited in the page (one asynchronous script) rather than polled: every WebDriver
// script runs in the web process whose memory is being measured.
const WATCH_UPLOAD = `
  window.__benchUpload = { start: Infinity, end: 0, chunks: 0, progress: 0, after: performance.now() };
  window.__benchUploadDone = new Promise((resolve) => { window.__benchUploadEnded = resolve; });
  performance.setResourceTimingBufferSize(1000000);
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      const address = entry.name.split('?')[0];
      if (entry.startTime < window.__benchUpload.after) continue;
      if (address.endsWith('/contents/')) {
        window.__benchUpload.chunks++;
      } else if (address.endsWith('/household/files') && window.__benchUpload.end === 0) {
        window.__benchUpload.start = Math.min(window.__benchUpload.start, entry.responseEnd);
      } else if (address.endsWith('/complete')) {
        window.__benchUpload.end = entry.responseEnd;
        window.__benchUploadEnded(window.__benchUpload);
      }
    }
  }).observe({ type: 'resource' });
  window.__TALVO_HOST__.listen('upload://progress', (event) => {
    window.__benchUpload.progress++;
    window.__benchUpload.firstEventAt ??= Date.now();
    if (event.stored === event.total) window.__benchUpload.lastEventAt = Date.now();
  });
`;

async function main() {
  const settings = options();
  const work = mkdtempSync(path.join(os.tmpdir(), 'talvo-bench-window-upload-'));
  const sizeMib = Math.ceil(mib(settings.size));
  const national = `201557${String(1000 + Math.floor(Math.random() * 9000))}`;
  const mobile = { e164: `+1${national}`, national };
  let world;
  let host;
  let browserPath;
  try {
    world = await startWorld(path.join(work, 'artifacts'), {
      servicesFlags: ['--vault-file-limit-mib', String(sizeMib + 1), '--vault-quota-mib', String((sizeMib + 1) * (2 * settings.rounds + 1))],
    });
    const token = await world.createAccount(mobile.e164, 'Bench', 'Window');
    const call = async (method, route, body) => {
      const answer = await fetch(`${world.servicesUrl}${route}`, {
        method,
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (!answer.ok) throw new Error(`${method} ${route}: ${answer.status}`);
      return answer.json();
    };
    const folder = await call('POST', '/household/categories', { name: 'Bench' });
    host = await startHost({ args: ['--dev-url', `${world.appUrl}/`], artifacts: path.join(work, 'artifacts') });
    const steps = vaultWindow(host);
    await steps.signInAndOpen(world, mobile, 'Bench');

    // The same random bytes for both paths, on the host's Desktop (inside its file-system scope).
    const source = path.join(host.profile.home, 'Desktop', 'window-bench.bin');
    writeSource(source, settings.size);
    const sourceHash = await sha256(source);

    const talvo = descendants(process.pid).find((pid) => programOf(pid) === 'talvo');
    if (!talvo) throw new Error('no talvo process found');
    const webProcess = await processThatGrows(
      descendants(talvo).filter((pid) => programOf(pid) === 'WebKitWebProcess'),
      (bytes) => host.driver.executeScript(`window.__ballast = new Uint8Array(${bytes}).fill(1);`),
      () => host.driver.executeScript('window.__ballast = undefined;'),
    );
    const networkProcess = descendants(talvo).find((pid) => programOf(pid) === 'WebKitNetworkProcess');
    const windowWatched = [['web process', webProcess], ...(networkProcess ? [['network process', networkProcess]] : []), ['talvo', talvo]];

    browserPath = await openBenchPage(work, { chromiumPath: settings.chromium, source, size: settings.size });
    const services = ['talvo-services', world.servicesPid];
    const watched = [...windowWatched, ...browserPath.watched.map(([label, pid]) => [`chromium ${label}`, pid]), services];

    const storedHashOf = async (storageKey) => {
      const stored = path.join(world.dataDir, 'contents/vault', storageKey);
      if (statSync(stored).size !== settings.size) throw new Error('the vault holds a different size');
      return sha256(stored);
    };
    let uploads = 0;
    const inWindow = async () => {
      const name = `window-${++uploads}`;
      const dropped = path.join(host.profile.home, 'Desktop', `${name}.bin`);
      rmSync(dropped, { force: true });
      // A second name for the same bytes: each upload gets its own record.
      linkSync(source, dropped);
      await host.driver.executeScript(WATCH_UPLOAD);
      const queued = await steps.dropForUpload([dropped]);
      if (queued.join() !== name) throw new Error(`the upload form lists ${queued.join()}`);
      const timeline = rssTimeline(webProcess);
      const result = await measureStep(watched, async () => {
        await steps.click(button('Upload File'));
        await host.driver.manage().setTimeouts({ script: 15 * 60000 });
        const run = await host.driver.executeAsyncScript('window.__benchUploadDone.then(arguments[arguments.length - 1]);');
        await host.driver.manage().setTimeouts({ script: 30000 });
        return {
          ms: run.end - run.start,
          note: `${run.chunks} chunk requests from the page, ${run.progress} host progress events`,
          transferGrowth: growthBetween(timeline(), run.firstEventAt, run.lastEventAt),
        };
      });
      const record = (await call('GET', '/household/files')).flatMap((f) => f.files ?? []).find((f) => f.name === `${name}.bin`);
      rmSync(dropped, { force: true });
      return { ...result, label: 'window (host upload_file)', intact: (await storedHashOf(record.storage_key)) === sourceHash };
    };
    const inBrowser = async () => {
      const [record] = await call('POST', '/household/files', {
        category_id: folder.category_id,
        files: [{ name: 'browser.bin', content_type: 'application/octet-stream', size: settings.size, correlation_id: crypto.randomUUID(), description: '' }],
      });
      const result = await measureStep(watched, async () => {
        const run = await browserPath.page.evaluate((o) => window.vaultUploadBench.uploadThroughProtocol(o), {
          vaultFilesUrl: `${world.servicesUrl}/vault-files`, fileId: record.file_id, name: 'browser.bin', token,
        });
        return { ms: run.ms, storageKey: run.storageKey, note: `${run.progressWrites} progress writes` };
      });
      return { ...result, label: 'browser (Chromium File)', intact: (await storedHashOf(result.storageKey)) === sourceHash };
    };

    const loadBefore = fixed(os.loadavg()[0], 2);
    const results = [];
    for (let round = 1; round <= settings.rounds; round++) {
      const order = round % 2 === 1 ? [inWindow, inBrowser] : [inBrowser, inWindow];
      for (const step of order) results.push({ round, ...(await step()) });
    }

    console.log(`upload of ${fixed(mib(settings.size), 0)} MiB dropped on the window (${path.basename(host.binary)}, WebKitGTK) vs the same engine in Chromium ${browserPath.browser.version()} (headless), same services`);
    console.log(`${os.cpus().length} cores, load average ${loadBefore} before and ${fixed(os.loadavg()[0], 2)} after the run (other work moves the figures)`);
    console.log('memory: peak = VmHWM over the step (reset before it), RSS before it in brackets, MiB');
    console.log('');
    const heads = ['round', 'path', 's', 'MiB/s', ...watched.map(([label]) => label)];
    const rows = results.map((r) => [
      String(r.round), r.label, fixed(r.ms / 1000, 2), fixed(mib(settings.size) / (r.ms / 1000)),
      ...watched.map(([, pid]) => `${fixed(mib(r.peaks.get(pid).hwm), 0)} (${fixed(mib(r.before.get(pid)), 0)})`),
    ]);
    const widths = heads.map((head, i) => Math.max(head.length, ...rows.map((row) => row[i].length)));
    const line = (cells) => cells.map((cell, i) => (i < 2 ? cell.padEnd(widths[i]) : cell.padStart(widths[i]))).join('  ');
    for (const row of [heads, ...rows]) console.log(line(row));
    console.log('');
    console.log('CPU seconds during the step:');
    for (const r of results) console.log(`  round ${r.round} ${r.label}: ${watched.map(([label, pid]) => `${label} ${fixed(r.cpu.get(pid), 2)}`).join(', ')}  (${r.note})`);
    const total = (prefix) => results.filter((r) => r.label.startsWith(prefix)).reduce((sum, r) => sum + r.ms, 0);
    const ratio = total('browser') / total('window');
    const growth = Math.max(...results.filter((r) => r.label.startsWith('window')).map((r) => r.peaks.get(webProcess).hwm - r.before.get(webProcess)));
    console.log('');
    console.log(`throughput window / browser: ${fixed(ratio, 2)}x (goal >= 0.90x: ${ratio >= 0.9 ? 'met' : 'NOT met'})`);
    console.log(`web process peak growth during the window upload: ${fixed(mib(growth), 1)} MiB (goal <= 16 MiB: ${growth <= 16 * MiB ? 'met' : 'NOT met'})`);
    const transferGrowth = Math.max(...results.filter((r) => r.label.startsWith('window')).map((r) => r.transferGrowth));
    console.log(`web process growth while the host sent the chunks (first to last progress event): ${fixed(mib(transferGrowth), 1)} MiB`);
    const intact = results.every((r) => r.intact);
    console.log(`stored bytes identical to the source on both paths (SHA-256): ${intact ? 'yes' : 'NO'}`);
    if (!intact) process.exitCode = 1;
  } finally {
    await browserPath?.close();
    await host?.stop();
    await world?.stop();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
