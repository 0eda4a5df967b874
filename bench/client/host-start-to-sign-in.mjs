// Host start to the sign-in screen interactive, beside the bare page load of the host benchmark.
// usage: node bench/client/host-start-to-sign-in.mjs [BUILD_DIR]   (default out/; needs host/talvo,
// bench-host/talvo_bench_bare_window and services/talvo-services in it). Starts its own Xvfb when
// DISPLAY is not set.
//
// talvo: from spawning the process with a fresh data folder (signed out) until the page reports the
// "Mobile Number" field present and enabled, on the animation frame that shows it. The page is the
// interface bundle built for a fresh talvo-services, loaded through --dev-url from a loopback server
// that adds one probe script to index.html: the embedded bundle offers no way to report that moment.
// bare window: talvo_bench_bare_window from spawn to its exit at the first load-finished of the
// embedded bundle (a plain WebKitGTK window, bench/host/). Rounds alternate (ROUNDS, default 7);
// medians are compared, and the page's marks show where talvo's time went after navigation.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startXvfb } from '../../tests/e2e/host/harness.mjs';
import { repo, startWorld } from '../../tests/e2e/host-app/world.mjs';
import { stopChild } from '../../tests/e2e/support/processes.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 7);
const READY_PATH = '/__bench/sign-in-ready';

const out = path.resolve(repo, process.argv[2] ?? 'out');
const binaries = {
  talvo: path.join(out, 'host/talvo'),
  bare: path.join(out, 'bench-host/talvo_bench_bare_window'),
};
process.env.TALVO_SERVICES_BIN ??= path.join(out, 'services/talvo-services');
for (const file of [...Object.values(binaries), process.env.TALVO_SERVICES_BIN]) {
  if (!existsSync(file)) throw new Error(`not built: ${file} (cmake --build ${out})`);
}

// Runs before the bundle's own scripts; reports once the number field can take input, with the
// page's own marks of where the time went (milliseconds since navigation start).
const PROBE = `<script>(() => {
  const marks = {};
  const ready = () => { const f = document.querySelector('input[placeholder="Mobile Number"]'); return f && !f.disabled && f.isConnected; };
  const report = () => requestAnimationFrame(() => {
    marks.frame = performance.now();
    const nav = performance.getEntriesByType('navigation')[0];
    const entry = performance.getEntriesByType('resource').find((r) => r.name.endsWith('.js'));
    Object.assign(marks, { document: nav?.responseEnd, script: entry?.responseEnd, parsed: nav?.domContentLoadedEventEnd || marks.parsed });
    fetch('${READY_PATH}', { method: 'POST', keepalive: true, body: JSON.stringify(marks) });
  });
  document.addEventListener('DOMContentLoaded', () => { marks.parsed = performance.now(); });
  const watch = new MutationObserver(() => {
    if (marks.rendered === undefined && document.getElementById('root')?.firstChild) marks.rendered = performance.now();
    if (ready()) { marks.ready = performance.now(); watch.disconnect(); report(); }
  });
  watch.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled'] });
})();</script>`;

let signalReady = () => {};
const serve = {
  transformIndex(html) {
    if (!html.includes('<head>')) throw new Error('index.html has no <head> for the probe');
    return html.replace('<head>', `<head>${PROBE}`);
  },
  onRequest(request, response) {
    if (request.url !== READY_PATH) return false;
    const at = performance.now();
    let body = '';
    request.setEncoding('utf8');
    request.on('data', (part) => (body += part));
    request.on('end', () => {
      signalReady({ at, marks: JSON.parse(body || '{}') });
      response.writeHead(204).end();
    });
    return true;
  },
};

async function talvoToSignIn(appUrl, dataDir) {
  const ready = new Promise((resolve) => (signalReady = resolve));
  const started = performance.now();
  const child = spawn(binaries.talvo, ['--dev-url', `${appUrl}/`, '--data-dir', dataDir], { stdio: 'ignore' });
  const exited = once(child, 'exit').then(([code]) => {
    throw new Error(`talvo exited (${code}) before the sign-in screen was ready`);
  });
  const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error('no sign-in screen within 60 s')), 60000).unref());
  try {
    const { at, marks } = await Promise.race([ready, exited, timeout]);
    return { ms: at - started, marks };
  } finally {
    exited.catch(() => {});
    await stopChild(child);
  }
}

async function bareWindowLoad(dataDir) {
  const started = performance.now();
  const child = spawn(binaries.bare, [dataDir], { stdio: 'ignore' });
  const [code] = await once(child, 'exit');
  if (code !== 0) throw new Error(`talvo_bench_bare_window exited with ${code}`);
  return performance.now() - started;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (values) => values.map((v) => v.toFixed(0)).join(' ');
const load = () => os.loadavg().map((v) => v.toFixed(1)).join(' ');

// Where the window's time went, from the page's marks (ms since its navigation started).
const PHASES = [
  ['document', 'index.html in'],
  ['script', 'entry script in'],
  ['parsed', 'entry evaluated'],
  ['rendered', 'first render'],
  ['ready', 'field enabled'],
  ['frame', 'its frame'],
];

const scratch = mkdtempSync(path.join(os.tmpdir(), 'talvo-bench-sign-in-'));
let xvfb;
let world;
try {
  if (!process.env.DISPLAY) {
    let display;
    ({ xvfb, display } = await startXvfb());
    process.env.DISPLAY = display;
  }
  world = await startWorld(scratch, { serve });
  const loadBefore = load();
  // One unmeasured start, so that both sides meet warm file caches.
  await talvoToSignIn(world.appUrl, path.join(scratch, 'warm-talvo'));
  await bareWindowLoad(path.join(scratch, 'warm-bare'));
  const talvo = [];
  const bare = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    talvo.push(await talvoToSignIn(world.appUrl, path.join(scratch, `talvo-${round}`)));
    bare.push(await bareWindowLoad(path.join(scratch, `bare-${round}`)));
  }
  const talvoTimes = talvo.map((r) => r.ms);
  const [talvoMs, bareMs] = [median(talvoTimes), median(bare)];
  const ratios = talvoTimes.map((t, i) => t / bare[i]);
  console.log(`talvo start to sign-in interactive  median ${talvoMs.toFixed(0)} ms  (${ms(talvoTimes)})`);
  console.log(`bare window page load               median ${bareMs.toFixed(0)} ms  (${ms(bare)})`);
  console.log(`ratio talvo sign-in / bare load     ${(talvoMs / bareMs).toFixed(3)}  (round by round ${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)})`);
  const phases = PHASES.map(([key, name]) => `${name} ${median(talvo.map((r) => r.marks[key] ?? NaN)).toFixed(0)}`);
  const beforeNavigation = median(talvo.map((r) => r.ms - (r.marks.frame ?? NaN)));
  console.log(`talvo phases, medians in ms: host start to navigation ${beforeNavigation.toFixed(0)}; then ${phases.join(', ')}`);
  console.log(`load average (1, 5, 15 min) before ${loadBefore}, after ${load()}; ${os.cpus().length} cores`);
} finally {
  await world?.stop();
  if (xvfb) await stopChild(xvfb);
  rmSync(scratch, { recursive: true, force: true });
}
