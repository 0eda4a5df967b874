// The interface in the real desktop window against fresh local services: signing in through the
// screens, then the presence the window reports on focus, blur and close, read back from the people
// service. One window for the whole file (WebKit's processes are heavy on this machine); the tests run
// in order and the last one closes the window.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startHost } from '../host/harness.mjs';
import { eventually, repo, startWorld, withEvidence } from './world.mjs';

// The interface's idle timer: ten seconds without input also report "away" (muted false).
const IDLE_TIMEOUT_MS = 10_000;
// How long a pending presence report must keep a closing window open.
const CLOSE_HOLD_MS = 1500;

const artifacts = process.env.TALVO_ARTIFACTS ?? path.join(repo, 'out/host-app-e2e');
mkdirSync(artifacts, { recursive: true });

const national = `201555${String(1000 + Math.floor(Math.random() * 9000))}`;
const mobile = { e164: `+1${national}`, national };

const byPlaceholder = (text) => ({ css: `input[placeholder="${text}"]` });
const button = (text) => ({ xpath: `//button[normalize-space(.)="${text}"]` });

describe('the app in the desktop window', () => {
  let world;
  let host;
  let token;

  before(async () => {
    world = await startWorld(artifacts);
    token = await world.createAccount(mobile.e164, 'Ada', 'Window');
    host = await startHost({ args: ['--dev-url', `${world.appUrl}/`], artifacts });
  });

  after(async () => {
    await host?.stop();
    await world?.stop();
  });

  const currentPath = () => host.driver.executeScript('return location.pathname');
  const muted = () => world.pushMuted(token);
  const untilMuted = (value, why) => eventually(async () => ((await muted()) === value ? true : undefined), why);

  // Real input through WebDriver: a key press, which restarts the idle timer.
  const touch = async () => {
    await host.driver.actions().sendKeys('\uE00F').perform(); // PAGE_DOWN: moves nothing on these screens
    return Date.now();
  };
  const assertIdleTimerQuiet = (since) =>
    assert.ok(Date.now() - since < IDLE_TIMEOUT_MS, 'the idle timer may have reported in between; the run was too slow to tell');

  test('signs in with the texted code and lands on the main tabs', withEvidence(() => host, 'sign-in', async () => {
    const { driver } = host;
    await driver.wait(async () => (await currentPath()) === '/login', 15000, 'the signed-out window opens the sign-in screen');
    const field = await driver.wait(async () => (await driver.findElements(byPlaceholder('Mobile Number')))[0], 15000);
    await field.sendKeys(mobile.national);
    const before = world.codesSent(mobile.e164);
    await driver.findElement(button('Get Code')).click();
    const code = await world.nextCode(mobile.e164, before);
    const codeField = await driver.wait(async () => (await driver.findElements(byPlaceholder('Verification Code')))[0], 10000);
    await codeField.sendKeys(code);
    await driver.findElement(button('Verify your number')).click();

    await driver.wait(async () => (await currentPath()) === '/workspaces', 15000, 'signed in, the window shows the messages tab');
    const tabs = await driver.wait(async () => {
      const labels = await driver.executeScript(`
        return [...document.querySelectorAll('nav[aria-label="Main"] [aria-label]')].map((e) => e.getAttribute('aria-label'));
      `);
      return labels.includes('Profile') ? labels : undefined;
    }, 10000, 'the navigation bar');
    for (const tab of ['Messages', 'Connections', 'Vault', 'Profile']) assert.ok(tabs.includes(tab), `tab ${tab} in ${tabs}`);
    assert.ok(await driver.executeScript('return Boolean(localStorage.getItem("access_token"))'), 'the token set is stored');
  }));

  test('focus and blur send presence', withEvidence(() => host, 'presence', async () => {
    const since = await touch();
    // Away first, so that the focus below is a change the window reports.
    assert.ok(host.windowManager('blur'));
    await untilMuted(false, 'muted false after the window lost the focus');
    assert.ok(host.windowManager('focus'));
    await untilMuted(true, 'muted true after the window gained the focus');
    assert.ok(host.windowManager('blur'));
    await untilMuted(false, 'muted false after the window lost the focus again');
    assertIdleTimerQuiet(since);
  }));

  // Last: it closes the window.
  test('closing the window while signed in sends muted false before the window goes', withEvidence(() => host, 'close', async () => {
    assert.ok(host.windowManager('focus'));
    await untilMuted(true, 'muted true with the window focused');
    const since = await touch();
    // With the services frozen the report cannot be answered, so a window that waits for it stays
    // open. There is no event for "still open": it is watched for a while that a window closing
    // without waiting (a few hundred milliseconds here) would not outlast.
    world.pause();
    try {
      assert.ok(host.windowManager('close'));
      const watchUntil = Date.now() + CLOSE_HOLD_MS;
      while (Date.now() < watchUntil) {
        assert.ok(host.windowManager('exists'), 'the window closed before its presence report was answered');
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    } finally {
      world.resume();
    }
    await eventually(() => (host.windowManager('exists') ? undefined : true), 'the window to close once the report was answered');
    assert.equal(await muted(), false, 'muted false was stored before the window closed');
    assertIdleTimerQuiet(since);
  }));
});
