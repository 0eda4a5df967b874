// Attachments in the real desktop window against fresh local services (the demo accounts): a file
// chosen with "Browse Files" in the host's open dialog, and one dropped on the window, join the
// composer's queue, are sent, uploaded from the computer and shown available in the conversation.
// One window for the file; the tests run in order.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startHost } from '../host/harness.mjs';
import { button, byPlaceholder, menuItem, vaultWindow } from './vaultWindow.mjs';
import { eventually, repo, startWorld, withEvidence } from './world.mjs';

const artifacts = process.env.TALVO_ARTIFACTS ?? path.join(repo, 'out/host-app-e2e');
mkdirSync(artifacts, { recursive: true });

// The demo account Avery, whose direct conversation with Jordan comes with the seed.
const avery = { e164: '+12015550100', national: '2015550100' };
const composerField = { css: 'textarea[placeholder="Type message here..."]' };
const tile = (name) => ({ xpath: `//*[@data-testid="attachment-tile"][@aria-label="${name}"]` });
const chip = (name) => ({ xpath: `//*[@data-testid="queue-chip"][contains(., "${name}")]` });

describe('attachments in the desktop window', () => {
  let world;
  let host;
  let steps;
  let desktop;

  before(async () => {
    world = await startWorld(artifacts, { servicesFlags: ['--seed', 'demo'] });
    host = await startHost({ args: ['--dev-url', `${world.appUrl}/`], artifacts });
    steps = vaultWindow(host);
    desktop = path.join(host.profile.home, 'Desktop');
    mkdirSync(desktop, { recursive: true });
  });

  after(async () => {
    await host?.stop();
    await world?.stop();
  });

  const currentPath = () => host.driver.executeScript('return location.pathname');

  /** Types the path into the host's open dialog and confirms it (there is no WebDriver for GTK dialogs). */
  async function answerOpenDialog(file) {
    const env = { ...process.env, DISPLAY: host.display };
    const dialog = await eventually(() => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Open File$'], { env, encoding: 'utf8' }).trim().split('\n')[0] || undefined;
      } catch {
        return undefined;
      }
    }, 'the Open File dialog');
    execFileSync('xdotool', ['windowfocus', '--sync', dialog], { env });
    execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+l'], { env });
    execFileSync('xdotool', ['type', '--delay', '15', file], { env });
    execFileSync('xdotool', ['key', 'Return'], { env });
  }

  /** Sends what is queued with a text, and waits for the tile of `name` to be available. */
  async function sendAndWaitAvailable(name, text) {
    await (await steps.find(composerField)).sendKeys(text, '\uE007');
    await host.driver.wait(async () => (await host.driver.findElements(chip(name))).length === 0, 10000, 'the queue emptied by the send');
    // The tile is drawn anew when the service's copy of the message replaces the local one: a tile
    // found just before that is gone by the time it is read, and the next poll finds the new one.
    await host.driver.wait(async () => {
      const found = (await host.driver.findElements(tile(name)))[0];
      const status = await found?.getAttribute('data-status').catch((error) => {
        if (error?.name === 'StaleElementReferenceError') return undefined;
        throw error;
      });
      return status === 'Available';
    }, 30000, `${name} available in the conversation`);
  }

  test('signs in and opens the conversation with Jordan', withEvidence(() => host, 'attach-open', async () => {
    const field = await steps.find(byPlaceholder('Mobile Number'), 20000);
    await field.sendKeys(avery.national);
    const codes = world.codesSent(avery.e164);
    await steps.click(button('Get Code'));
    const code = await world.nextCode(avery.e164, codes);
    await (await steps.find(byPlaceholder('Verification Code'))).sendKeys(code);
    await steps.click(button('Verify your number'));
    await host.driver.wait(async () => (await currentPath()) === '/workspaces', 15000, 'signed in on the messages tab');
    await steps.click({ xpath: '//*[@data-testid="workspace-row"][contains(., "Jordan Reyes")]' }, 15000);
    await steps.find(composerField, 15000);
  }));

  test('a file chosen with "Browse Files" in the host\'s open dialog is sent and becomes available', withEvidence(() => host, 'attach-browse', async () => {
    const file = path.join(desktop, 'receipt.pdf');
    writeFileSync(file, Buffer.from('%PDF-1.4\n% a receipt chosen in the open dialog\n%%EOF\n'));
    await steps.click({ css: 'button[aria-label="Attach"]' });
    await steps.click(menuItem('Browse Files'));
    await answerOpenDialog(file);
    await steps.find(chip('receipt.pdf'), 15000);
    await sendAndWaitAvailable('receipt.pdf', `Browsed ${Date.now()}`);
  }));

  test('a file dropped on the window is sent and becomes available', withEvidence(() => host, 'attach-drop', async () => {
    const file = path.join(desktop, 'notes.txt');
    writeFileSync(file, Buffer.from('Dropped on the conversation.\n'));
    if (!host.windowManager('drop', file)) throw new Error('the file could not be dragged onto the window');
    await steps.find(chip('notes.txt'), 15000);
    await sendAndWaitAvailable('notes.txt', `Dropped ${Date.now()}`);
  }));
});
