// The Vault in the real desktop window against fresh local services: files dropped on the window join
// the upload queue, saving one file (native Save dialog + download_file) and several files
// (download_files into Downloads) writes them with download://progress events, and a 2 GiB file is
// sent by the host itself (upload_file) and stored byte for byte; then a note saves itself and a password
// entry is stored enciphered. One window for the whole file; the tests run in order.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startHost } from '../host/harness.mjs';
import { button, byLabel, byPlaceholder, memoryOf, menuItem, pageProcess, resetPeak, sha256, sparseFileWithMarkers, vaultWindow } from './vaultWindow.mjs';
import { eventually, repo, startWorld, withEvidence } from './world.mjs';

const artifacts = process.env.TALVO_ARTIFACTS ?? path.join(repo, 'out/host-app-e2e');
mkdirSync(artifacts, { recursive: true });

const MiB = 1024 * 1024;
const GiB = 1024 * MiB;
const national = `201556${String(1000 + Math.floor(Math.random() * 9000))}`;
const mobile = { e164: `+1${national}`, national };

/** Bytes that differ from MiB to MiB, so a misplaced piece would show. */
function patterned(size, seed) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 13 + seed + Math.floor(i / MiB)) & 0xff;
  return bytes;
}

/** A small two-page PDF (without a cross-reference table, which readers rebuild). */
function twoPagePdf() {
  const page = (n, content) => `${n} 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents ${content} 0 R>>endobj\n`;
  const text = (n, words) => {
    const stream = `BT /F1 24 Tf 40 100 Td (${words}) Tj ET`;
    return `${n} 0 obj<</Length ${stream.length}>>stream\n${stream}\nendstream endobj\n`;
  };
  return Buffer.from(['%PDF-1.4\n', '1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n', '2 0 obj<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>endobj\n',
    page(3, 5), page(4, 6), text(5, 'Page one'), text(6, 'Page two'), 'trailer<</Root 1 0 R>>\n%%EOF\n'].join(''));
}

describe('the vault in the desktop window', () => {
  let world;
  let host;
  let token;
  let steps;
  const letter = Buffer.concat([Buffer.from('%PDF-1.4\n'), patterned(3 * MiB, 7)]);
  const notes = Buffer.from('Boiler serviced in March.\n');
  const guide = twoPagePdf();

  before(async () => {
    // Room for the 2 GiB file beside the small ones.
    world = await startWorld(artifacts, { servicesFlags: ['--vault-file-limit-mib', '2100', '--vault-quota-mib', '2200'] });
    token = await world.createAccount(mobile.e164, 'Ada', 'Vault');
    host = await startHost({ args: ['--dev-url', `${world.appUrl}/`], artifacts });
    steps = vaultWindow(host);
  });

  after(async () => {
    await host?.stop();
    await world?.stop();
  });

  async function api(method, route, body) {
    const response = await fetch(`${world.servicesUrl}${route}`, {
      method,
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    assert.ok(response.ok, `${method} ${route}: ${response.status}`);
    return response.json();
  }

  const find = (...args) => steps.find(...args);
  const click = (...args) => steps.click(...args);
  const untilText = (...args) => steps.untilText(...args);
  /** Picks a menu entry and waits for the menu to be gone (it would catch the next click). */
  const choose = async (text) => {
    await click(menuItem(text));
    // WebKit's driver may report a menu removed during the lookup as stale: that poll just asks again.
    const menus = () => host.driver.findElements({ css: '[role="menu"]' }).catch((error) => {
      if (error?.name === 'StaleElementReferenceError') return [error];
      throw error;
    });
    await host.driver.wait(async () => (await menus()).length === 0, 5000, 'the menu to close');
  };
  /** The progress events of the host, collected in the page from now on. */
  const collectProgress = () =>
    host.driver.executeScript(`
      window.__vaultProgress = [];
      window.__stopVaultProgress?.();
      window.__stopVaultProgress = window.__TALVO_HOST__.listen('download://progress', (e) => window.__vaultProgress.push(e));
    `);
  const progressEvents = () => host.driver.executeScript('return window.__vaultProgress');

  function assertProgress(events, totals) {
    assert.ok(events.length > 0, 'download://progress events arrived');
    for (const total of totals) {
      const own = events.filter((e) => e.total === total);
      assert.ok(own.length > 0, `events for the download of ${total} bytes`);
      for (let i = 1; i < own.length; i++) assert.ok(own[i].progress >= own[i - 1].progress, 'progress never goes down');
      assert.equal(own.at(-1).progress, total, 'the last event of a download reports all of it');
    }
  }

  /** Types a path into the native Save dialog and confirms it (there is no WebDriver for GTK dialogs). */
  async function answerSaveDialog(target) {
    const env = { ...process.env, DISPLAY: host.display };
    const dialog = await eventually(() => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Save File$'], { env, encoding: 'utf8' }).trim().split('\n')[0] || undefined;
      } catch {
        return undefined;
      }
    }, 'the Save dialog');
    execFileSync('xdotool', ['windowfocus', '--sync', dialog], { env });
    execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+a'], { env });
    execFileSync('xdotool', ['type', '--delay', '15', target], { env });
    execFileSync('xdotool', ['key', 'Return'], { env });
  }

  test('signs in and opens a folder of the vault', withEvidence(() => host, 'vault-open', async () => {
    await api('POST', '/household/categories', { name: 'Papers' });
    await steps.signInAndOpen(world, mobile, 'Papers');
  }));

  test('files dropped on the window are queued for upload and become available', withEvidence(() => host, 'vault-drop', async () => {
    const desktop = path.join(host.profile.home, 'Desktop');
    const dropped = [path.join(desktop, 'letter.pdf'), path.join(desktop, 'notes.txt'), path.join(desktop, 'guide.pdf')];
    writeFileSync(dropped[0], letter);
    writeFileSync(dropped[1], notes);
    writeFileSync(dropped[2], guide);

    // Queued: the upload form opens by itself with one entry per dropped file.
    assert.deepEqual(await steps.dropForUpload(dropped), ['letter', 'notes', 'guide']);
    await click(button('Upload 3 Files'));

    const available = await eventually(async () => {
      const list = await api('GET', '/household/files');
      const files = list.flatMap((folder) => folder.files ?? []);
      return files.length === 3 && files.every((f) => f.status?.description === 'Available') ? files : undefined;
    }, 'the files to become available', 30000);
    assert.deepEqual(available.map((f) => f.name).sort(), ['guide.pdf', 'letter.pdf', 'notes.txt']);
    await find(byLabel('notes.txt'));
  }));

  test('saving one file: the Save dialog, then download_file writes it with progress', withEvidence(() => host, 'vault-save-one', async () => {
    await collectProgress();
    await click(byLabel('letter.pdf'));
    await click(button('Actions'));
    await click(menuItem('Download'));
    const target = path.join(host.profile.home, 'Documents-letter.pdf');
    await answerSaveDialog(target);
    await untilText('Attachment Saved', 20000);
    assert.ok(readFileSync(target).equals(letter), 'the saved file holds the uploaded bytes');
    assertProgress(await progressEvents(), [letter.length]);
    await steps.closeViewer();
  }));

  test('a PDF is shown page by page in the window', withEvidence(() => host, 'vault-pdf', async () => {
    await click(byLabel('guide.pdf'));
    await click(button('View'));
    const pageNumber = { css: '[data-testid="pdf-page-number"]' };
    await host.driver.wait(async () => (await (await find(pageNumber, 20000)).getText()) === '1 of 2', 20000, 'the first page');
    await click(button('Next Page'));
    await host.driver.wait(async () => (await (await find(pageNumber)).getText()) === '2 of 2', 10000, 'the second page');
    await steps.closeViewer();
  }));

  test('saving several files writes them into Downloads with progress', withEvidence(() => host, 'vault-save-several', async () => {
    await collectProgress();
    await click(button('Options'));
    await choose('Select files');
    await click(button('Select All'));
    await click(button('Actions'));
    await click(menuItem('Download'));
    await untilText('Attachments Saved - Click to View', 20000);
    const saved = (name) => path.join(host.profile.downloads, name);
    assert.ok(existsSync(saved('letter.pdf')) && readFileSync(saved('letter.pdf')).equals(letter));
    assert.ok(existsSync(saved('notes.txt')) && readFileSync(saved('notes.txt')).equals(notes));
    assert.ok(existsSync(saved('guide.pdf')) && readFileSync(saved('guide.pdf')).equals(guide));
    assertProgress(await progressEvents(), [letter.length, notes.length, guide.length]);
  }));

  test('a 2 GiB file dropped on the window is sent by the host and stored byte for byte', { timeout: 10 * 60000 }, withEvidence(() => host, 'vault-big', async (t) => {
    const big = path.join(host.profile.home, 'Desktop', 'holiday.mp4');
    const size = 2 * GiB;
    // Markers at both ends, across chunk boundaries and in the middle: a chunk from the wrong place shows.
    sparseFileWithMarkers(big, size, [0, MiB - 2048, 700 * MiB + 12345, GiB - 1000, size - 4096]);
    try {
      const expected = await sha256(big);
      const web = await pageProcess(host);
      assert.deepEqual(await steps.dropForUpload([big]), ['holiday']);
      // What the page itself fetches from now on: neither chunk requests nor slices of the local file.
      await host.driver.executeScript(`
        window.__pageFetches = { chunks: 0, slices: 0, progress: 0 };
        performance.setResourceTimingBufferSize(100000);
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) {
            if (entry.name.split('?')[0].endsWith('/contents/')) window.__pageFetches.chunks++;
            if (entry.name.startsWith('talvo-file:')) window.__pageFetches.slices++;
          }
        }).observe({ type: 'resource' });
        window.__TALVO_HOST__.listen('upload://progress', () => window.__pageFetches.progress++);
      `);
      resetPeak(web);
      const before = memoryOf(web).rss;
      const started = Date.now();
      await click(button('Upload File'));
      // Polled once a second: the list is read whole, and the upload shares the machine with it.
      let record;
      const deadline = Date.now() + 9 * 60000;
      while (!record) {
        const files = (await api('GET', '/household/files')).flatMap((folder) => folder.files ?? []);
        const found = files.find((f) => f.name === 'holiday.mp4');
        if (found?.status?.description === 'Available') record = found;
        else if (Date.now() > deadline) throw new Error(`the 2 GiB file is not available (status ${JSON.stringify(found?.status)})`);
        else await new Promise((resolve) => setTimeout(resolve, 1000));
      }
      const growth = memoryOf(web).hwm - before;
      t.diagnostic(`2 GiB from the drop's upload click to Available: ${((Date.now() - started) / 1000).toFixed(1)} s`);
      t.diagnostic(`web process peak growth during the upload: ${(growth / MiB).toFixed(1)} MiB (RSS before ${(before / MiB).toFixed(0)} MiB)`);
      const fetches = await host.driver.executeScript('return window.__pageFetches');
      assert.equal(fetches.chunks, 0, 'no chunk request was sent by the page');
      assert.equal(fetches.slices, 0, 'no slice of the file was read into the page');
      assert.ok(fetches.progress > 0, 'the host reported its progress');
      // The bytes never reach the page: a page that held even a tenth of the file would show here.
      assert.ok(growth < 200 * MiB, `the web process grew ${(growth / MiB).toFixed(1)} MiB`);
      const stored = path.join(world.dataDir, 'contents/vault', record.storage_key);
      assert.equal(statSync(stored).size, size);
      assert.equal(await sha256(stored), expected, 'the stored file holds the dropped bytes');
    } finally {
      rmSync(big, { force: true });
    }
  }));

  test('a note written in the window saves itself', withEvidence(() => host, 'vault-note', async () => {
    await steps.closeViewer();
    await click({ xpath: '//*[@role="tab"][normalize-space(.)="Notes"]' });
    await click(byLabel('Get Started with Notes'), 15000);
    await find({ css: '[data-testid="note-row"]' }, 15000, 'the example notes');
    await click(button('Create Note'));
    const title = await find({ css: '[data-testid="note-editor"] input[placeholder="Title"]' });
    await title.sendKeys('Window note');
    await click({ css: '[data-testid="note-body"]' });
    await host.driver.actions().sendKeys('Typed in the window').perform();
    const stored = await eventually(async () => {
      const notes = await api('GET', '/notes/notes');
      return notes.find((n) => n.name === 'Window note' && n.content?.includes('Typed in the window'));
    }, 'the note stored with its title and body', 20000);
    assert.equal(JSON.parse(stored.content)[0].type, 'paragraph');
  }));

  test('a password created in the window is stored enciphered and revealed', withEvidence(() => host, 'vault-password', async () => {
    await click({ xpath: '//*[@role="tab"][normalize-space(.)="Passwords"]' });
    await click(byLabel('Get Started with Passwords'), 15000);
    await find({ css: '[data-testid="password-row"]' }, 15000, 'the example entries');
    await click(button('Create Password'));
    await (await find(byPlaceholder('Name'))).sendKeys('Window Bank');
    await (await find(byPlaceholder('Enter Password'))).sendKeys('s3cret window');
    await click(button('Save Password'));
    const stored = await eventually(async () => (await api('GET', '/passwords/passwords')).find((e) => e.name === 'Window Bank'), 'the entry stored');
    assert.ok(stored.password.startsWith('U2FsdGVkX1'), 'the stored password is the salted cipher text, not the password');
    assert.ok(!stored.password.includes('s3cret'));
    await click(byLabel('Show Password'));
    await untilText('s3cret window');
  }));
});
