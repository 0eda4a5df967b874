// The real window under Xvfb: embedded bundle, bridge round trips, events, a download, window limits.
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { distinctColours, startHost } from './harness.mjs';

const BODY = Buffer.alloc(1024 * 1024 + 333, 'talvo');

describe('host window', () => {
  let host;
  let server;
  let baseUrl;

  before(async () => {
    server = http.createServer((request, response) => {
      if (request.url === '/file.bin') {
        response.writeHead(200, { 'Content-Length': BODY.length, 'Access-Control-Allow-Origin': '*' });
        // Several writes so that the body arrives in several chunks.
        for (let offset = 0; offset < BODY.length; offset += 64 * 1024) response.write(BODY.subarray(offset, offset + 64 * 1024));
        response.end();
      } else {
        response.writeHead(404).end();
      }
    });
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    baseUrl = `http://127.0.0.1:${server.address().port}`;
    host = await startHost();
  });

  after(async () => {
    await host?.stop();
    server?.close();
  });

  test('loads the embedded bundle on the asset origin', async () => {
    const page = await host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      Promise.all([fetch('/index.html'), fetch('/some/client/route')]).then(async ([index, route]) => done({
        href: location.href,
        origin: location.origin,
        secure: window.isSecureContext,
        root: document.getElementById('root') !== null,
        indexType: index.headers.get('content-type'),
        allowOrigin: index.headers.get('access-control-allow-origin'),
        sameBody: (await index.text()) === (await route.text()),
      }), (error) => done({ error: String(error) }));
    `);
    assert.equal(page.origin, 'talvo://localhost');
    assert.match(page.href, /^talvo:\/\/localhost\//);
    assert.equal(page.secure, true);
    assert.equal(page.root, true);
    assert.equal(page.indexType, 'text/html');
    assert.equal(page.allowOrigin, 'talvo://localhost');
    assert.equal(page.sameBody, true, 'an unknown path answers index.html');
  });

  test('invoke round trips resolve and reject with the documented texts', async () => {
    const results = await host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const host = window.__TALVO_HOST__;
      const settle = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));
      Promise.all([
        settle(host.invoke('set_badge', { count: 3 })),
        settle(host.invoke('download_file', { url: 'http://127.0.0.1:9/x' })),
        settle(host.invoke('allow_dir', { directory: '/no/such/folder', rescursive: true })),
        settle(host.invoke('download_files', { url: 'http://127.0.0.1:9/x', fileName: '../escape' })),
        settle(window.webkit.messageHandlers.talvoInvoke.postMessage('not json')),
        settle(window.webkit.messageHandlers.talvoInvoke.postMessage(JSON.stringify({ token: 'forged', name: 'allow_dir', args: { directory: '/', rescursive: true } }))),
        settle(host.shell.dirname('/a/b/c.txt')),
        settle(host.shell.osType()),
        settle(host.shell.sendNotification({ title: 'TALVO', body: 'test' })),
        settle(host.shell.openWithSystem('file:///etc/passwd')),
        settle(host.shell.downloadDir()),
        settle(host.shell.requestNotificationPermission()),
      ]).then(done);
    `);
    assert.deepEqual(results[0], { value: null }, 'set_badge resolves, with a session bus or without one');
    assert.deepEqual(results[1], { error: 'command download_file missing required key fileName' });
    assert.deepEqual(results[2], { value: null });
    assert.deepEqual(results[3], { error: 'invalid file name for download_files: "../escape"' });
    assert.match(JSON.parse(results[4].value).error, /^invalid invoke message: not JSON/);
    assert.equal(JSON.parse(results[5].value).error, 'invalid invoke message: refused');
    assert.deepEqual(results[6], { value: '/a/b' });
    assert.deepEqual(results[7], { value: 'Linux' });
    // Without a notification server (as under Xvfb) the send says so instead of pretending.
    assert.ok(results[8].value === null || results[8].error.startsWith('notification failed: '), JSON.stringify(results[8]));
    assert.deepEqual(results[9], { error: 'invalid shell arguments for openWithSystem: not a web URL or an existing folder' });
    assert.deepEqual(results[10], { value: host.profile.downloads });
    assert.deepEqual(results[11], { value: 'granted' });
  });

  test('download_files writes the file and emits ordered progress events', async () => {
    const outcome = await host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const events = [];
      const unlisten = window.__TALVO_HOST__.listen('download://progress', (payload) => events.push(payload));
      window.__TALVO_HOST__.invoke('download_files', { url: arguments[0], fileName: 'from-window.bin' })
        .then((value) => { unlisten(); done({ value, events }); }, (error) => { unlisten(); done({ error, events }); });
    `, `${baseUrl}/file.bin`);
    assert.equal(outcome.error, undefined);
    assert.equal(outcome.value, null);
    assert.ok(outcome.events.length >= 1);
    let previous = 0;
    for (const { progress, total } of outcome.events) {
      assert.equal(total, BODY.length);
      assert.ok(progress > previous && progress <= total);
      previous = progress;
    }
    assert.equal(outcome.events.at(-1).progress, BODY.length);
    assert.ok(readFileSync(path.join(host.profile.downloads, 'from-window.bin')).equals(BODY));
  });

  test('the local-file URL serves the scope and refuses the rest', async () => {
    const inside = path.join(host.profile.home, 'Documents', 'note #1.txt');
    writeFileSync(path.join(host.profile.downloads, 'seen.txt'), 'inside the scope');
    const answers = await host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const { shell } = window.__TALVO_HOST__;
      const read = (p) => fetch(shell.localFileUrl(p)).then(async (r) => ({ status: r.status, text: await r.text() }));
      Promise.all([read(arguments[0]), read('/etc/hostname'), read(arguments[1])]).then(done, (e) => done(String(e)));
    `, path.join(host.profile.downloads, 'seen.txt'), inside);
    assert.deepEqual(answers[0], { status: 200, text: 'inside the scope' });
    assert.equal(answers[1].status, 403);
    assert.equal(answers[2].status, 404);
  });

  test('the window opens at its inner size and keeps its minimum', async () => {
    assert.deepEqual(await host.driver.executeScript('return [window.innerWidth, window.innerHeight]'), [1500, 800]);
    const window = host.driver.manage().window();
    await window.setRect({ width: 400, height: 300 });
    const inner = await host.driver.executeScript('return [window.innerWidth, window.innerHeight]');
    assert.ok(inner[0] >= 800 && inner[1] >= 600, `inner size ${inner}`);
    await window.setRect({ width: 1500, height: 800 });
  });

  test('a screenshot of the window is not blank', async () => {
    const file = await host.screenshot('host-window');
    assert.ok(distinctColours(file) > 1, `${file} is a single colour`);
  });

  test('focus changes reach the page', async () => {
    await host.driver.executeScript(`
      window.__focusEvents = [];
      window.__TALVO_HOST__.listen('window://focus-changed', (focused) => window.__focusEvents.push(focused));
    `);
    assert.ok(host.windowManager('blur'));
    await host.driver.wait(async () => (await host.driver.executeScript('return window.__focusEvents')).includes(false), 10000);
    assert.ok(host.windowManager('focus'));
    await host.driver.wait(async () => (await host.driver.executeScript('return window.__focusEvents')).at(-1) === true, 10000);
  });

  test('dropping several files gives one file-drop event with all their paths, and the page stays', async () => {
    const files = [path.join(host.profile.home, 'Desktop', 'first file.txt'), path.join(host.profile.home, 'Desktop', 'second#2.pdf')];
    for (const file of files) writeFileSync(file, 'dropped');
    await host.driver.executeScript(`
      window.__drops = [];
      window.__TALVO_HOST__.listen('window://file-drop', (paths) => window.__drops.push(paths));
    `);
    assert.ok(host.windowManager('drop', ...files));
    await host.driver.wait(async () => (await host.driver.executeScript('return window.__drops.length')) > 0, 10000);
    assert.deepEqual(await host.driver.executeScript('return window.__drops'), [files]);
    assert.match(await host.driver.executeScript('return location.href'), /^talvo:\/\/localhost\//);
  });

  // Last: it closes the window.
  test('close requested: a listener cancels it, and without one preventing it the window closes', async () => {
    const subscribe = (prevent) => host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const host = window.__TALVO_HOST__;
      window.__closeRequests = 0;
      window.__unlistenClose?.();
      window.__unlistenClose = host.listen('window://close-requested', (event) => {
        window.__closeRequests += 1;
        if (arguments[0]) event.preventDefault();
      });
      host.shell.osType().then(() => done());  // the intercept has reached the host before this answers
    `, prevent);
    await subscribe(true);
    assert.ok(host.windowManager('close'));
    await host.driver.wait(async () => (await host.driver.executeScript('return window.__closeRequests')) === 1, 10000);
    assert.ok(host.windowManager('exists'), 'the cancelled close left the window open');

    await subscribe(false);
    assert.ok(host.windowManager('close'));
    const deadline = Date.now() + 10000;
    while (host.windowManager('exists') && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.equal(host.windowManager('exists'), false, 'the window closed after its listeners ran');
  });
});

describe('development server', () => {
  test('--dev-url loads that server and defines the bridge on its origin', async () => {
    const dev = http.createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>dev</title><div id="root">dev</div>');
    });
    dev.listen(0, '127.0.0.1');
    await once(dev, 'listening');
    const origin = `http://127.0.0.1:${dev.address().port}`;
    const host = await startHost({ args: ['--dev-url', `${origin}/`] });
    try {
      const page = await host.driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        window.__TALVO_HOST__.invoke('set_badges', {}).catch((error) => done({ origin: location.origin, error }));
      `);
      assert.deepEqual(page, { origin, error: 'command set_badges not found' });
    } finally {
      await host.stop();
      dev.close();
    }
  });
});

describe('host profile', () => {
  test('local storage survives a restart of the host', async () => {
    const value = `probe-${process.pid}-${Date.now()}`;
    const first = await startHost({ keepProfile: true });
    const root = first.profile.root;
    try {
      await first.driver.executeScript('localStorage.setItem("talvo-probe", arguments[0])', value);
      await first.stop();
      const second = await startHost({ profileRoot: root });
      try {
        assert.equal(await second.driver.executeScript('return localStorage.getItem("talvo-probe")'), value);
      } finally {
        await second.stop();
      }
    } finally {
      await first.stop();
      rmSync(root, { recursive: true, force: true });
    }
  });
});
