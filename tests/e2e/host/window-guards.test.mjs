// The real window keeps to the app: what other origins may load and read, local files by byte range,
// private data folders, drops, and the window's own faults (a dead web process, a close that hangs).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { once } from 'node:events';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startHost } from './harness.mjs';

const until = async (what, check, timeoutMs = 15000) => {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
};

/** A stand-in for the system browser: TALVO_OPEN_COMMAND runs it with the address to open. */
function openRecorder(folder) {
  const log = path.join(folder, 'opened.txt');
  const program = path.join(folder, 'open-recorder.sh');
  writeFileSync(program, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(program, 0o755);
  return { program, opened: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []) };
}

const modeOf = (folder) => (statSync(folder).mode & 0o777).toString(8);

describe('the window keeps to the app', () => {
  let host;
  let server;
  let base;
  let recorder;
  let work;
  const served = [];

  before(async () => {
    work = mkdtempSync(path.join(os.tmpdir(), 'talvo-guards-'));
    recorder = openRecorder(work);
    server = http.createServer((request, response) => {
      served.push(request.url);
      response.writeHead(200, { 'Content-Type': 'text/html' }).end(`<!doctype html><title>elsewhere</title><p>${request.url}</p>`);
    });
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    base = `http://127.0.0.1:${server.address().port}`;
    host = await startHost({ env: { TALVO_OPEN_COMMAND: recorder.program } });
  });

  after(async () => {
    await host?.stop();
    server?.close();
    rmSync(work, { recursive: true, force: true });
  });

  test('a page that tries to leave the app stays, and the address goes to the system browser', async () => {
    await host.driver.executeScript('location.href = arguments[0]', `${base}/leave`);
    await until('the address to reach the browser', () => recorder.opened().includes(`${base}/leave`));
    assert.match(await host.driver.executeScript('return location.href'), /^talvo:\/\/localhost\//);
    assert.ok(await host.driver.executeScript('return window.__TALVO_HOST__ !== undefined'), 'the same app document');

    // A new window is the browser's too, and no second window opens.
    await host.driver.executeScript(`
      const link = Object.assign(document.createElement('a'), { href: arguments[0], target: '_blank', id: 'away' });
      link.textContent = 'away';
      Object.assign(link.style, { position: 'fixed', top: '0', left: '0', zIndex: 99999 });
      document.body.append(link);
    `, `${base}/new-window`);
    await host.driver.findElement({ css: '#away' }).click();
    await until('the new window to reach the browser', () => recorder.opened().includes(`${base}/new-window`));
    await host.driver.executeScript('document.getElementById("away").remove()');
    assert.equal((await host.driver.getAllWindowHandles()).length, 1);
    assert.match(await host.driver.executeScript('return location.href'), /^talvo:\/\/localhost\//);

    // Other schemes go nowhere.
    await host.driver.executeScript('location.href = "data:text/html,<p>x</p>"');
    await host.driver.executeScript('location.href = arguments[0]', `talvo-file://localhost${path.join(host.profile.downloads, 'x.html')}`);
    await host.driver.executeScript('location.href = arguments[0]', `${base}/marker`);
    await until('the marker to reach the browser', () => recorder.opened().includes(`${base}/marker`));
    assert.deepEqual(recorder.opened(), [`${base}/leave`, `${base}/new-window`, `${base}/marker`]);
    assert.match(await host.driver.executeScript('return location.href'), /^talvo:\/\/localhost\//);
  });

  test('a frame of another origin cannot read or open local files', async () => {
    const secret = path.join(host.profile.downloads, 'secret.html');
    writeFileSync(secret, '<!doctype html><script>document.title = "opened"</script><p>secret</p>');
    const secretUrl = `talvo-file://localhost${secret}`;
    // The app itself reads it.
    assert.equal(
      await host.driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        fetch(window.__TALVO_HOST__.shell.localFileUrl(arguments[0])).then((r) => r.text()).then(done, (e) => done(String(e)));
      `, secret),
      readFileSync(secret, 'utf8'),
    );

    await host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const frame = Object.assign(document.createElement('iframe'), { src: arguments[0], id: 'elsewhere' });
      frame.onload = () => done();
      document.body.append(frame);
    `, `${base}/frame.html`);
    await host.driver.switchTo().frame(await host.driver.findElement({ css: '#elsewhere' }));
    try {
      assert.equal(await host.driver.executeScript('return location.origin'), base);
      const reads = await host.driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const url = arguments[0];
        const image = new Promise((resolve) => {
          const img = new Image();
          img.onload = () => resolve('shown');
          img.onerror = () => resolve('refused');
          img.src = url;
        });
        const read = fetch(url).then((r) => 'read ' + r.status, () => 'refused');
        Promise.all([image, read]).then(([image, read]) => done({ image, read }));
      `, secretUrl);
      // An image needs no CORS to be shown: only the host's refusal keeps it out.
      assert.deepEqual(reads, { image: 'refused', read: 'refused' });

      // Opening it as a document: by navigating the frame, by window.open, by a link.
      await host.driver.executeScript(`
        window.__sameDocument = true;
        window.open(arguments[0]);
        const link = Object.assign(document.createElement('a'), { href: arguments[0], target: '_blank', id: 'file-link' });
        link.textContent = 'file';
        document.body.append(link);
      `, secretUrl);
      await host.driver.findElement({ css: '#file-link' }).click();
      await host.driver.executeScript('location.href = arguments[0]', secretUrl);
      // A refused navigation has no event of its own: the frame must still be the same document a
      // while later (a local file commits within milliseconds when it is let through).
      const stillHere = 'return window.__sameDocument === true && location.href === arguments[0]';
      for (const deadline = Date.now() + 2000; Date.now() < deadline; ) {
        assert.ok(await host.driver.executeScript(stillHere, `${base}/frame.html`), 'the frame left its page');
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      // The frame is not stuck: an address it may show loads.
      await host.driver.executeScript('location.href = arguments[0]', `${base}/frame-after.html`);
      await until('the next page', async () => (await host.driver.executeScript('return location.href')) === `${base}/frame-after.html`);
    } finally {
      await host.driver.switchTo().defaultContent();
    }
    assert.equal((await host.driver.getAllWindowHandles()).length, 1);
    assert.match(await host.driver.executeScript('return location.href'), /^talvo:\/\/localhost\//);
    assert.ok(!recorder.opened().some((address) => address.startsWith('talvo-file:')), recorder.opened().join(', '));
    await host.driver.executeScript('document.getElementById("elsewhere").remove()');
  });

  test('a local file is read by byte ranges, streamed, with its size from HEAD', async () => {
    const file = path.join(host.profile.downloads, 'big video.mp4');
    const bytes = Buffer.alloc(3 * 1024 * 1024 + 4321);
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 7 + (i >> 12)) & 0xff;
    writeFileSync(file, bytes);
    const answers = await host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const url = window.__TALVO_HOST__.shell.localFileUrl(arguments[0]);
      const hex = async (buffer) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', buffer))].map((b) => b.toString(16).padStart(2, '0')).join('');
      const ask = async (init) => {
        const r = await fetch(url, init);
        const body = await r.arrayBuffer();
        const h = (name) => r.headers.get(name);
        return { status: r.status, length: body.byteLength, sha: await hex(body), contentLength: h('content-length'),
                 contentRange: h('content-range'), acceptRanges: h('accept-ranges'), type: h('content-type') };
      };
      const range = (value) => ask({ headers: { Range: value } });
      (async () => {
        const head = await ask({ method: 'HEAD' });
        const size = Number(head.contentLength);
        const slices = [];
        for (let offset = 0; offset < size; offset += 1 << 20) slices.push(await range('bytes=' + offset + '-' + (Math.min(offset + (1 << 20), size) - 1)));
        return { head, slices, first: await range('bytes=0-0'), tail: await range('bytes=-100'), open: await range('bytes=3145000-'),
                 past: await range('bytes=' + size + '-'), several: await range('bytes=0-1,5-6'), whole: await ask({}) };
      })().then(done, (error) => done({ error: String(error) }));
    `, file);
    assert.equal(answers.error, undefined, answers.error);
    const sha = (buffer) => createHash('sha256').update(buffer).digest('hex');
    const size = bytes.length;

    assert.equal(answers.head.status, 200);
    assert.equal(answers.head.contentLength, String(size));
    assert.equal(answers.head.length, 0);
    assert.equal(answers.head.acceptRanges, 'bytes');

    assert.equal(answers.slices.length, 4);
    answers.slices.forEach((slice, index) => {
      const first = index * 1024 * 1024;
      const last = Math.min(first + 1024 * 1024, size) - 1;
      assert.equal(slice.status, 206);
      assert.equal(slice.contentRange, `bytes ${first}-${last}/${size}`);
      assert.equal(slice.contentLength, String(last - first + 1));
      assert.equal(slice.sha, sha(bytes.subarray(first, last + 1)), `slice ${index}`);
    });
    assert.equal(answers.first.contentRange, `bytes 0-0/${size}`);
    assert.equal(answers.tail.sha, sha(bytes.subarray(size - 100)));
    assert.equal(answers.open.sha, sha(bytes.subarray(3145000)));
    assert.equal(answers.past.status, 416);
    assert.equal(answers.past.contentRange, `bytes */${size}`);
    assert.equal(answers.past.length, 0);
    assert.equal(answers.several.status, 200, 'several ranges read the whole file');
    assert.equal(answers.several.sha, sha(bytes));
    assert.equal(answers.whole.sha, sha(bytes));
    assert.equal(answers.whole.type, 'video/mp4');
  });

  test('the web view keeps its data in folders of the user alone, and scripts cannot reach the clipboard', async () => {
    for (const folder of ['webview', 'webview/data', 'webview/cache']) {
      assert.equal(modeOf(path.join(host.profile.dataDir, folder)), '700', folder);
    }
    assert.equal(await host.driver.executeScript('return document.execCommand("copy")'), false);
  });

  test('a text drop, then files merely dragged over, send no file-drop event', async () => {
    const hovered = path.join(host.profile.home, 'Desktop', 'only hovered.txt');
    const dropped = path.join(host.profile.home, 'Desktop', 'dropped.txt');
    for (const file of [hovered, dropped]) writeFileSync(file, 'x');
    await host.driver.executeScript(`
      window.__drops = [];
      window.__TALVO_HOST__.listen('window://file-drop', (paths) => window.__drops.push(paths));
    `);
    assert.ok(host.windowManager('drop-text', 'some words'), 'the text drop');
    assert.ok(host.windowManager('hover', hovered), 'the hover');
    // A real drop afterwards: its event is the first and only one.
    assert.ok(host.windowManager('drop', dropped), 'the file drop');
    await until('the file-drop event', async () => (await host.driver.executeScript('return window.__drops.length')) > 0);
    assert.ok(host.windowManager('hover', hovered), 'a hover after the drop');
    assert.ok(host.windowManager('drop', dropped), 'a second drop');
    await until('the second file-drop event', async () => (await host.driver.executeScript('return window.__drops.length')) > 1);
    assert.deepEqual(await host.driver.executeScript('return window.__drops'), [[dropped], [dropped]]);
  });
});

describe('the window closes after its own faults', () => {
  const hostExits = async (pid, timeoutMs) => {
    await until('the host to exit', () => !existsSync(`/proc/${pid}`) || readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z '), timeoutMs);
  };
  const listenForClose = (host, behaviour) =>
    host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__closeRequests = 0;
      window.__TALVO_HOST__.listen('window://close-requested', (event) => {
        window.__closeRequests += 1;
        if (arguments[0] === 'prevent') event.preventDefault();
        if (arguments[0] === 'hang') return new Promise(() => {});
      });
      window.__TALVO_HOST__.shell.osType().then(() => done());  // the intercept has reached the host
    `, behaviour);

  test('after the web process dies the app comes back and the window can be closed', async () => {
    // Started on a profile whose folders were left open to others: they are tightened.
    const root = mkdtempSync(path.join(os.tmpdir(), 'talvo-loose-'));
    for (const folder of ['data/webview/data', 'data/webview/cache']) mkdirSync(path.join(root, folder), { recursive: true, mode: 0o755 });
    for (const folder of ['data/webview', 'data/webview/data', 'data/webview/cache']) chmodSync(path.join(root, folder), 0o755);
    const host = await startHost({ profileRoot: root });
    try {
      for (const folder of ['webview', 'webview/data', 'webview/cache']) assert.equal(modeOf(path.join(host.profile.dataDir, folder)), '700', folder);
      await listenForClose(host, 'prevent');
      const [web] = host.processes().web;
      assert.ok(web, 'a web process');
      process.kill(web, 'SIGKILL');
      // WebDriver ends its session with the page; the app is loaded again in a new web process.
      const revived = await until('a new web process', () => host.processes().web.find((pid) => pid !== web));
      const { host: pid } = host.processes();
      assert.ok(revived && pid);
      assert.ok(host.windowManager('exists'), 'the window outlived its page');
      assert.ok(host.windowManager('close'));
      // At once: the dead page's listener no longer holds it (not even for the grace period).
      await until('the window to go', () => !host.windowManager('exists'), 3000);
      await hostExits(pid, 15000);
    } finally {
      await host.stop();
      rmSync(root, { recursive: true, force: true });
    }
  });

  test('a close listener that never finishes holds the window a few seconds at most', async () => {
    const host = await startHost();
    try {
      await listenForClose(host, 'hang');
      const { host: pid } = host.processes();
      assert.ok(host.windowManager('close'));
      await until('the close request to reach the page', async () => (await host.driver.executeScript('return window.__closeRequests')) === 1);
      assert.ok(host.windowManager('exists'), 'the listener holds the window at first');
      await hostExits(pid, 20000);
    } finally {
      await host.stop();
    }
  });

  test('a second close request closes a window whose listener prevented the first', async () => {
    const host = await startHost();
    try {
      await listenForClose(host, 'prevent');
      assert.ok(host.windowManager('close'));
      await until('the close request to reach the page', async () => (await host.driver.executeScript('return window.__closeRequests')) === 1);
      assert.ok(host.windowManager('exists'), 'prevented once, the window stays');
      const { host: pid } = host.processes();
      assert.ok(host.windowManager('close'));
      // At once, not after the grace period of the first request.
      await until('the window to go', () => !host.windowManager('exists'), 3000);
      await hostExits(pid, 15000);
    } finally {
      await host.stop();
    }
  });
});
