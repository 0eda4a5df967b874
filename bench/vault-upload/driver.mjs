#!/usr/bin/env node
// A large vault upload through the chunked protocol (the interface layer's own engine, in Chromium)
// against one streaming POST of the same File to the same services, round by round, with the peak
// memory of the page's renderer process (and of the browser, network and services processes).
//
// usage: node bench/vault-upload/driver.mjs --services-bin PATH [--size-mib 500] [--rounds 2]
import { createWriteStream, existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sha256 } from '../../tests/e2e/host-app/vaultWindow.mjs';
import { callServices, nextCode, textedCodes } from '../../tests/e2e/support/app.mjs';
import { startServices } from '../../tests/e2e/support/processes.mjs';
import { MiB, measureStep, openBenchPage, writeSource } from './browserBench.mjs';

const MOBILE_NUMBER = '+12015550100'; // a demo account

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

// ---- the services ----

function startBenchServices({ servicesBin, size, rounds }, work) {
  const sizeMib = Math.ceil(size / MiB);
  const flags = ['--seed', 'demo', '--bench-sink',
    '--vault-file-limit-mib', String(sizeMib + 1), '--vault-quota-mib', String((sizeMib + 1) * (2 * rounds + 1))];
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

// ---- the run ----

const mib = (bytes) => bytes / MiB;
const fixed = (value, digits = 1) => value.toFixed(digits);

async function main() {
  const settings = options();
  const work = mkdtempSync(path.join(os.tmpdir(), 'talvo-bench-upload-'));
  let services;
  let bench;
  try {
    services = await startBenchServices(settings, work);
    const token = await signIn(services);
    const folder = await callServices(services.url, 'POST', '/household/categories', { body: { name: 'Benchmark' }, token });
    const name = `benchmark-${Math.round(mib(settings.size))}MiB.bin`;
    const source = path.join(work, name);
    writeSource(source, settings.size);
    bench = await openBenchPage(work, { chromiumPath: settings.chromium, source, size: settings.size });
    const { page } = bench;
    const renderer = bench.watched[0][1];
    const watched = [...bench.watched, ['talvo-services', services.child.pid]];

    const measure = async (label, run) => {
      const result = await measureStep(watched, run);
      // Hashed after the step (a later step may overwrite the sink's file).
      const intact = result.file ? (await sha256(result.file)) === sourceHash : undefined;
      return { label, ...result, intact };
    };
    const newRecord = async () => {
      const [record] = await callServices(services.url, 'POST', '/household/files', {
        body: {
          category_id: folder.category_id,
          files: [{ name, content_type: 'application/octet-stream', size: settings.size, correlation_id: crypto.randomUUID(), description: '' }],
        },
        token,
      });
      return record.file_id;
    };
    const storedFile = (storageKey) => {
      const stored = path.join(services.dataDir, 'contents/vault', storageKey);
      if (statSync(stored).size !== settings.size) throw new Error('the vault holds a different size');
      return stored;
    };
    const vaultFilesUrl = `${services.url}/vault-files`;
    const ENGINE = 'engine';
    const LOOP_VAULT = 'loop, vault route';
    const LOOP_SINK = 'loop, discard';
    const POST = 'one streaming POST';
    const steps = [
      [ENGINE, async () => {
        const fileId = await newRecord();
        const run = await page.evaluate((o) => window.vaultUploadBench.uploadThroughProtocol(o), { vaultFilesUrl, fileId, name, token });
        return { ms: run.ms, file: storedFile(run.storageKey), note: `${run.progressWrites} progress writes, last ${run.lastPercent} %` };
      }],
      [LOOP_VAULT, async () => {
        const fileId = await newRecord();
        const run = await page.evaluate((o) => window.vaultUploadBench.loopChunks(o), {
          uploadUrl: `${vaultFilesUrl}/files/${fileId}/contents/`, completeUrl: `${vaultFilesUrl}/files/${fileId}/complete`, name, token,
        });
        return { ms: run.ms, file: storedFile(run.storageKey) };
      }],
      [LOOP_SINK, async () => {
        const run = await page.evaluate((o) => window.vaultUploadBench.loopChunks(o), { uploadUrl: `${services.url}/bench-sink/discard`, name, token });
        return { ms: run.ms };
      }],
      [POST, async () => {
        const run = await page.evaluate((o) => window.vaultUploadBench.postWhole(o), { url: `${services.url}/bench-sink`, token });
        if (run.storedBytes !== settings.size) throw new Error(`the sink stored ${run.storedBytes} bytes`);
        return { ms: run.ms, file: path.join(services.dataDir, 'contents/bench-sink/latest') };
      }],
    ];

    const sourceHash = await sha256(source);
    const loadBefore = fixed(os.loadavg()[0], 2);
    const results = [];
    for (let round = 1; round <= settings.rounds; round++) {
      // Rotating the order evens out whatever one step leaves behind for the next (page cache, sockets).
      const shift = (round - 1) % steps.length;
      for (const [label, step] of [...steps.slice(shift), ...steps.slice(0, shift)]) results.push({ round, ...(await measure(label, step)) });
    }
    const sameBytes = results.every((r) => r.intact !== false);

    const chromiumVersion = bench.browser.version();
    console.log(`vault upload of ${fixed(mib(settings.size), 0)} MiB from Chromium ${chromiumVersion} (headless) to talvo-services on 127.0.0.1`);
    console.log(`${os.cpus().length} cores, load average ${loadBefore} before and ${fixed(os.loadavg()[0], 2)} after the run (other work moves the figures)`);
    console.log(`paths: ${ENGINE} = the interface layer's upload engine (XMLHttpRequest chunk sender, slots, retries, progress) to the vault route,`);
    console.log(`  then complete; ${LOOP_VAULT} = the same chunk requests from a minimal fetch loop, 4 in flight, then complete;`);
    console.log(`  ${LOOP_SINK} = that loop to POST /bench-sink/discard (each request read whole and dropped: the protocol's own limit);`);
    console.log(`  ${POST} = the whole File as one body to POST /bench-sink`);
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
    const msOf = (round, label) => results.find((r) => r.round === round && r.label === label).ms;
    for (let round = 1; round <= settings.rounds; round++) {
      const engine = msOf(round, ENGINE);
      const note = results.find((r) => r.round === round && r.label === ENGINE).note;
      console.log(`round ${round}: engine/${LOOP_VAULT} ${fixed(msOf(round, LOOP_VAULT) / engine, 2)}x, engine/${LOOP_SINK} ${fixed(msOf(round, LOOP_SINK) / engine, 2)}x, ` +
        `engine/POST ${fixed(msOf(round, POST) / engine, 2)}x  (${note})`);
    }
    const total = (label) => results.filter((r) => r.label === label).reduce((sum, r) => sum + r.ms, 0);
    const ratio = (faster, slower) => total(faster) / total(slower);
    const verdict = (value, goal) => `(goal >= ${fixed(goal, 2)}x: ${value >= goal ? 'met' : 'NOT met'})`;
    console.log(`all rounds, throughput ratios:`);
    console.log(`  engine / ${LOOP_VAULT}   ${fixed(ratio(LOOP_VAULT, ENGINE), 2)}x ${verdict(ratio(LOOP_VAULT, ENGINE), 0.9)}`);
    console.log(`  engine / ${LOOP_SINK}           ${fixed(ratio(LOOP_SINK, ENGINE), 2)}x`);
    console.log(`  engine / POST                 ${fixed(ratio(POST, ENGINE), 2)}x ${verdict(ratio(POST, ENGINE), 0.7)}`);
    console.log(`  ${LOOP_VAULT} / POST      ${fixed(ratio(POST, LOOP_VAULT), 2)}x  (what the protocol and the services' chunk route allow)`);
    console.log(`  ${LOOP_SINK} / POST              ${fixed(ratio(POST, LOOP_SINK), 2)}x  (the protocol's requests without the chunk route's work)`);
    const riseOf = (label) => Math.max(...results.filter((r) => r.label === label).map((r) => r.peaks.get(renderer).hwm - r.before.get(renderer)));
    const peakOf = (label) => Math.max(...results.filter((r) => r.label === label).map((r) => r.peaks.get(renderer).hwm));
    console.log(`renderer (web) peak: ${steps.map(([label]) => `${label} ${fixed(mib(peakOf(label)), 0)} MiB (+${fixed(mib(riseOf(label)), 0)})`).join(', ')}`);
    console.log(`stored bytes identical to the source (SHA-256; engine, ${LOOP_VAULT} and POST): ${sameBytes ? 'yes' : 'NO'}`);
    if (!sameBytes) process.exitCode = 1;
  } finally {
    await bench?.close();
    await services?.stop();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
