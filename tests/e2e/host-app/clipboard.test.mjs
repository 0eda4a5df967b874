// A copied password in the real desktop window: it is on the system clipboard, the toast says when it
// goes, and after that delay the host empties the clipboard if it still holds the password, whichever
// program owns it by then. Something copied since (by another program, here xclip) stays.
// The bundle is built with a delay of a few seconds instead of 30 (a build setting), so nothing here
// waits half a minute.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startHost } from '../host/harness.mjs';
import { button, byLabel, byPlaceholder, vaultWindow } from './vaultWindow.mjs';
import { eventually, repo, startWorld, withEvidence } from './world.mjs';

const artifacts = process.env.TALVO_ARTIFACTS ?? path.join(repo, 'out/host-app-e2e');
mkdirSync(artifacts, { recursive: true });

// Long enough for the steps between a copy and the reading that checks it on a loaded machine.
const CLEAR_SECONDS = 8;
const national = `201559${String(1000 + Math.floor(Math.random() * 9000))}`;
const mobile = { e164: `+1${national}`, national };

describe('a password copied in the desktop window', () => {
  let world;
  let host;
  let steps;
  const owners = [];

  before(async () => {
    world = await startWorld(artifacts, { settings: { PASSWORD_CLIPBOARD_CLEAR_SECONDS: String(CLEAR_SECONDS) } });
    await world.createAccount(mobile.e164, 'Clara', 'Clipboard');
    host = await startHost({ args: ['--dev-url', `${world.appUrl}/`], artifacts });
    steps = vaultWindow(host);
  });

  after(async () => {
    for (const owner of owners) owner.kill();
    await host?.stop();
    await world?.stop();
  });

  const xclip = (...args) => ['-selection', 'clipboard', ...args];
  const env = () => ({ ...process.env, DISPLAY: host.display });
  /** The system clipboard's text as another program reads it; null when nobody holds any. */
  const clipboard = () => {
    try {
      return execFileSync('xclip', xclip('-o'), { env: env(), encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      return null;
    }
  };
  /** Another program takes the clipboard with `text`, and holds it until the test ends. */
  const copyElsewhere = async (text) => {
    const owner = spawn('xclip', xclip('-i', '-quiet'), { env: env(), stdio: ['pipe', 'ignore', 'ignore'] });
    owners.push(owner);
    owner.stdin.end(text);
    await once(owner.stdin, 'finish');
    await eventually(() => (clipboard() === text ? true : undefined), 'xclip holding the clipboard');
  };
  const toast = () =>
    host.driver.executeScript(`return [...document.querySelectorAll('.mantine-Notification-root')].map((n) => n.innerText).join(' | ')`);

  test('is cleared after the delay the toast names, and a later copy of something else is left alone', withEvidence(() => host, 'clipboard', async () => {
    const { driver } = host;
    await (await steps.find(byPlaceholder('Mobile Number'), 20000)).sendKeys(mobile.national);
    const codes = world.codesSent(mobile.e164);
    await steps.click(button('Get Code'));
    const code = await world.nextCode(mobile.e164, codes);
    await (await steps.find(byPlaceholder('Verification Code'))).sendKeys(code);
    await steps.click(button('Verify your number'));
    await steps.click({ css: 'nav[aria-label="Main"] [aria-label="Vault"]' }, 15000);
    await steps.click({ xpath: '//*[@role="tab"][normalize-space(.)="Passwords"]' });
    await steps.click(byLabel('Get Started with Passwords'), 15000);
    await steps.click({ css: '[data-testid="password-row"]' }, 15000);
    await steps.click(byLabel('Show Password'));
    const password = await eventually(async () => {
      const shown = await driver.executeScript('return document.querySelector(\'[data-testid="password-value"]\')?.textContent');
      return shown && !shown.includes('•') ? shown : undefined;
    }, 'the password shown');

    await steps.click(byLabel('Copy Password'));
    await eventually(async () => ((await toast()).includes('Password copied to clipboard.') ? true : undefined), 'the toast');
    assert.match(await toast(), new RegExp(`It will be cleared from the clipboard in ${CLEAR_SECONDS} seconds\\.`));
    assert.equal(clipboard(), password, 'the password is on the system clipboard');
    await eventually(() => (clipboard() === '' ? true : undefined), 'the clipboard emptied', (CLEAR_SECONDS + 20) * 1000);

    // Copied again, then something else is copied in another program before the delay is up.
    await steps.click(byLabel('Copy Password'));
    await eventually(() => (clipboard() === password ? true : undefined), 'the password copied again');
    await copyElsewhere('a note of my own');
    // Nothing to await for a clearing that must not happen: the delay passes, with room to spare.
    await new Promise((resolve) => setTimeout(resolve, (CLEAR_SECONDS + 4) * 1000));
    assert.equal(clipboard(), 'a note of my own');
  }));
});
