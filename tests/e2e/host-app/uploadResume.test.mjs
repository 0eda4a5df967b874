// An upload from the desktop window cut short by the window's death goes on after the restart: a 1 GiB
// sparse file dropped on the Vault is being sent by the host when the window is killed (SIGKILL); the
// window started again on the same profile resumes it from the chunks the storage service lacks, and the
// stored file is byte for byte the dropped one. The storage service is reached through a counting proxy
// (the bundle's vault storage base), so the test sees every chunk the service took, and how often.
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdirSync, rmSync, statSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startHost } from '../host/harness.mjs';
import { button, sha256, sparseFileWithMarkers, vaultWindow } from './vaultWindow.mjs';
import { eventually, repo, startWorld, withEvidence } from './world.mjs';

const artifacts = process.env.TALVO_ARTIFACTS ?? path.join(repo, 'out/host-app-e2e');
mkdirSync(artifacts, { recursive: true });

const MiB = 1024 * 1024;
const SIZE = 1024 * MiB;
const CHUNKS = SIZE / MiB;
const national = `201558${String(1000 + Math.floor(Math.random() * 9000))}`;
const mobile = { e164: `+1${national}`, national };

/**
 * A pass-through proxy in front of the services that counts the chunks the storage service answered
 * 200 or 201, by number. A request its client abandons before the body is whole is abandoned upstream
 * too, as a dead client's would be. `target` is set once the services run.
 */
async function countingProxy() {
  const stored = new Map();
  const statusQueries = [];
  const proxy = { target: undefined, stored, statusQueries };
  const server = http.createServer((request, response) => {
    const target = new URL(request.url, proxy.target);
    const upstream = http.request(target, { method: request.method, headers: request.headers }, (answer) => {
      const chunk = Number(target.searchParams.get('resumableChunkNumber'));
      if (request.method === 'POST' && target.pathname.endsWith('/contents/') && (answer.statusCode === 200 || answer.statusCode === 201)) {
        stored.set(chunk, (stored.get(chunk) ?? 0) + 1);
      }
      if (request.method === 'GET' && target.pathname.endsWith('/contents/')) statusQueries.push(answer.statusCode);
      response.writeHead(answer.statusCode, answer.headers);
      answer.pipe(response);
    });
    upstream.on('error', () => response.destroy());
    request.on('close', () => {
      if (!request.complete) upstream.destroy();
    });
    request.pipe(upstream);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  proxy.url = `http://127.0.0.1:${server.address().port}`;
  proxy.close = () =>
    new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    });
  return proxy;
}

describe('an upload cut short by the window’s death', () => {
  let world;
  let host;
  let proxy;
  let token;
  let profileRoot;

  before(async () => {
    proxy = await countingProxy();
    world = await startWorld(artifacts, {
      servicesFlags: ['--vault-file-limit-mib', '1100', '--vault-quota-mib', '1200'],
      settings: { VAULT_FILE_SERVICE_BASE_URL: `${proxy.url}/vault-files` },
    });
    proxy.target = world.servicesUrl;
    token = await world.createAccount(mobile.e164, 'Rhea', 'Resume');
    host = await startHost({ args: ['--dev-url', `${world.appUrl}/`], artifacts, keepProfile: true });
    profileRoot = host.profile.root;
  });

  after(async () => {
    await host?.stop();
    await world?.stop();
    await proxy?.close();
    if (profileRoot) rmSync(profileRoot, { recursive: true, force: true });
  });

  async function api(method, route) {
    const response = await fetch(`${world.servicesUrl}${route}`, { method, headers: { Authorization: `Bearer ${token}` } });
    assert.ok(response.ok, `${method} ${route}: ${response.status}`);
    return response.json();
  }
  const fileNamed = async (name) => (await api('GET', '/household/files')).flatMap((folder) => folder.files ?? []).find((f) => f.name === name);

  test('goes on after a restart from the first missing chunk and is stored byte for byte', { timeout: 10 * 60000 }, withEvidence(() => host, 'upload-resume', async (t) => {
    await fetch(`${world.servicesUrl}/household/categories`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify({ name: 'Films' }),
    });
    const steps = vaultWindow(host);
    await steps.signInAndOpen(world, mobile, 'Films');

    const big = path.join(host.profile.home, 'Desktop', 'wedding.mp4');
    sparseFileWithMarkers(big, SIZE, [0, MiB - 2048, 300 * MiB + 777, 600 * MiB - 100, SIZE - 4096]);
    const expected = await sha256(big);
    assert.deepEqual(await steps.dropForUpload([big]), ['wedding']);
    await steps.click(button('Upload File'));

    // A third of the way, the window dies as a crash or a power cut would end it.
    await eventually(() => (proxy.stored.size >= CHUNKS / 3 ? true : undefined), 'a third of the chunks stored', 5 * 60000);
    const talvo = host.processes().host;
    assert.ok(talvo, 'the window process is known');
    process.kill(talvo, 'SIGKILL');
    await eventually(() => {
      try {
        process.kill(talvo, 0);
        return undefined;
      } catch {
        return true;
      }
    }, 'the window process to be gone');
    await host.stop();
    const record = await fileNamed('wedding.mp4');
    assert.equal(record?.status?.description, 'Waiting for Contents', 'the upload was cut short');
    const storedBeforeRestart = new Map(proxy.stored);
    assert.ok(storedBeforeRestart.size < CHUNKS, 'chunks were still missing');

    // The same profile: the signed-in session and the outbox's journal are where the window left them.
    host = await startHost({ args: ['--dev-url', `${world.appUrl}/`], artifacts, profileRoot });
    const deadline = Date.now() + 8 * 60000;
    let done;
    while (!done) {
      const found = await fileNamed('wedding.mp4');
      if (found?.status?.description === 'Available') done = found;
      else if (Date.now() > deadline) throw new Error(`the resumed upload did not finish (status ${JSON.stringify(found?.status)})`);
      else await new Promise((resolve) => setTimeout(resolve, 1000));
    }

    assert.ok(proxy.statusQueries.includes(200), 'the window asked the service which chunks it holds');
    const missing = [];
    for (let n = 1; n <= CHUNKS; n++) if (!proxy.stored.has(n)) missing.push(n);
    assert.deepEqual(missing, [], 'every chunk reached the service');
    const resent = [...proxy.stored].filter(([, times]) => times > 1).map(([n]) => n);
    t.diagnostic(`${storedBeforeRestart.size} of ${CHUNKS} chunks stored before the window died; chunks the service took twice: ${resent.length ? resent.join(', ') : 'none'}`);
    // Only the answers lost with the window could have been sent again: at most the four in flight.
    assert.ok(resent.length <= 4, `chunks sent again: ${resent.join(', ')}`);

    const stored = path.join(world.dataDir, 'contents/vault', done.storage_key);
    assert.equal(statSync(stored).size, SIZE);
    assert.equal(await sha256(stored), expected, 'the stored file holds the dropped bytes');
    rmSync(big, { force: true });
  }));
});
