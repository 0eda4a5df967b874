// Steps in the Vault of the desktop window, shared by the window tests and the window upload benchmark:
// finding and clicking elements that may still be moving, signing in through the screens, opening a
// folder, and uploading files dropped on the window.
import { createHash } from 'node:crypto';
import { closeSync, createReadStream, ftruncateSync, openSync, readFileSync, writeFileSync, writeSync } from 'node:fs';
import { eventually } from './world.mjs';

export const byPlaceholder = (text) => ({ css: `input[placeholder="${text}"]` });
export const button = (text) => ({ xpath: `//button[normalize-space(.)="${text}"]` });
export const menuItem = (text) => ({ xpath: `//*[@role="menuitem"][normalize-space(.)="${text}"]` });
export const byLabel = (text) => ({ css: `[aria-label="${text}"]` });

/** The helpers of one window (`host` from the host harness). */
export function vaultWindow(host) {
  const find = (locator, timeout = 10000, what = JSON.stringify(locator)) =>
    host.driver.wait(async () => (await host.driver.findElements(locator))[0], timeout, `waiting for ${what}`);
  /**
   * Clicks the element once it has stopped moving (dialogs open with a transition). It is looked up
   * afresh on every poll, and again if it is re-rendered just before the click (a few times at most).
   */
  const click = async (locator, timeout = 10000) => {
    const still = async () => {
      let last;
      return host.driver.wait(async () => {
        const found = (await host.driver.findElements(locator))[0];
        const rect = found && JSON.stringify(await found.getRect().catch(() => undefined));
        const settled = rect !== undefined && rect === last;
        last = rect;
        return settled ? found : undefined;
      }, timeout, `${JSON.stringify(locator)} to be shown and still`);
    };
    for (let tries = 1; ; tries++) {
      try {
        await (await still()).click();
        return;
      } catch (error) {
        if (error?.name !== 'StaleElementReferenceError' || tries >= 3) throw error;
      }
    }
  };
  const pageText = () => host.driver.executeScript('return document.body.innerText');
  const untilText = (text, timeout = 10000) =>
    eventually(async () => ((await pageText()).includes(text) ? true : undefined), `"${text}" on the page`, timeout);

  return {
    find,
    click,
    pageText,
    untilText,
    /** Signs in with the number's texted code and opens the vault folder `folder` (which must exist). */
    async signInAndOpen(world, mobile, folder) {
      const field = await find(byPlaceholder('Mobile Number'), 20000);
      await field.sendKeys(mobile.national);
      const codes = world.codesSent(mobile.e164);
      await click(button('Get Code'));
      const code = await world.nextCode(mobile.e164, codes);
      await (await find(byPlaceholder('Verification Code'))).sendKeys(code);
      await click(button('Verify your number'));
      await click({ css: 'nav[aria-label="Main"] [aria-label="Vault"]' }, 15000);
      await host.driver.wait(async () => (await host.driver.executeScript('return location.pathname')) === '/vault', 10000);
      await click({ xpath: `//*[@data-testid="vault-folder-row"][.//*[normalize-space(.)="${folder}"]]` }, 15000);
      await untilText('Upload Files');
    },
    /** Closes the file viewer (and a menu left open over it, which would catch the click) and waits for it to be gone. */
    async closeViewer() {
      const closeButton = { xpath: '//*[@data-testid="viewer-file-name"]/following::button[@aria-label="Close"][1]' };
      await host.driver.wait(async () => {
        if ((await host.driver.findElements({ css: '[role="menu"]' })).length) {
          await host.driver.actions().sendKeys('\uE00C').perform();
          return false;
        }
        const close = (await host.driver.findElements(closeButton))[0];
        if (!close) return true;
        await close.click().catch(() => undefined);
        return false;
      }, 10000, 'the viewer to close');
    },
    /** Drops the files on the window and waits for the upload form to list them (file names without extension). */
    async dropForUpload(paths) {
      if (!host.windowManager('drop', ...paths)) throw new Error('the files could not be dragged onto the window');
      await find({ xpath: '//*[@role="dialog"][.//*[normalize-space(.)="Upload Files"]]' });
      return host.driver.executeScript(
        'return [...document.querySelectorAll(\'[data-testid="upload-entry"] input[aria-label="File name"]\')].map((i) => i.value)',
      );
    },
  };
}

/**
 * A sparse file of `size` bytes, zero but for 4 KiB marker blocks at the offsets given (each block
 * different), so that a slice sent from the wrong place changes the contents.
 */
export function sparseFileWithMarkers(file, size, offsets) {
  const fd = openSync(file, 'w');
  try {
    ftruncateSync(fd, size);
    offsets.forEach((offset, n) => {
      const block = Buffer.alloc(Math.min(4096, size - offset));
      for (let i = 0; i < block.length; i++) block[i] = (i * 31 + n * 101 + 1) & 0xff || 1;
      writeSync(fd, block, 0, block.length, offset);
    });
  } finally {
    closeSync(fd);
  }
}

export async function sha256(file) {
  const hash = createHash('sha256');
  for await (const chunk of createReadStream(file, { highWaterMark: 4 * 1024 * 1024 })) hash.update(chunk);
  return hash.digest('hex');
}

/** VmRSS and VmHWM of a process in bytes (Linux /proc). */
export function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? 0) * 1024;
  return { rss: field('VmRSS'), hwm: field('VmHWM') };
}

/** Starts the process's peak (VmHWM) over from its current size. */
export function resetPeak(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

/** The window's web process that holds the page: the one that grows when the page holds 256 MiB. */
export async function pageProcess(host) {
  const candidates = host.processes().web;
  if (candidates.length === 1) return candidates[0];
  const before = new Map(candidates.map((pid) => [pid, memoryOf(pid).rss]));
  await host.driver.executeScript(`window.__ballast = new Uint8Array(${256 * 1024 * 1024}).fill(1);`);
  const grown = candidates.map((pid) => [pid, memoryOf(pid).rss - before.get(pid)]).sort((a, b) => b[1] - a[1]);
  await host.driver.executeScript('window.__ballast = undefined;');
  if (!grown.length || grown[0][1] < 128 * 1024 * 1024) throw new Error("cannot tell the page's web process");
  return grown[0][0];
}
