// The People page in the real desktop window against fresh local services: an invitation waiting at
// sign-in opens its dialog by itself, is accepted in the window, and the inviter then shows under
// "Connections" with the date they connected. One window for the file.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { callServices } from '../support/app.mjs';
import { startHost } from '../host/harness.mjs';
import { button, byPlaceholder, vaultWindow } from './vaultWindow.mjs';
import { eventually, repo, startWorld, withEvidence } from './world.mjs';

const artifacts = process.env.TALVO_ARTIFACTS ?? path.join(repo, 'out/host-app-e2e');
mkdirSync(artifacts, { recursive: true });

const number = (block) => {
  const national = `201${block}${String(1000 + Math.floor(Math.random() * 9000))}`;
  return { e164: `+1${national}`, national };
};
const ada = { mobile: number('557'), first: 'Ada', last: 'Window' };
const bo = { mobile: number('558'), first: 'Bo', last: 'Inviter' };

describe('people in the desktop window', () => {
  let world;
  let host;
  let steps;

  before(async () => {
    world = await startWorld(artifacts);
    await world.createAccount(ada.mobile.e164, ada.first, ada.last);
    const boToken = await world.createAccount(bo.mobile.e164, bo.first, bo.last);
    await callServices(world.servicesUrl, 'POST', '/mgmt/v2/invitations/mobile-number', {
      token: boToken,
      body: { mobile_number: ada.mobile.e164, first_name: ada.first, last_name: ada.last },
    });
    host = await startHost({ args: ['--dev-url', `${world.appUrl}/`], artifacts });
    steps = vaultWindow(host);
  });

  after(async () => {
    await host?.stop();
    await world?.stop();
  });

  const currentPath = () => host.driver.executeScript('return location.pathname');
  const dialogText = (title) =>
    host.driver.executeScript(
      `return [...document.querySelectorAll('[role="dialog"]')].map((d) => d.innerText).find((t) => t.includes(arguments[0])) ?? null`,
      title,
    );

  test('the invitation waiting at sign-in opens its dialog, and Accept then Message opens the conversation', withEvidence(() => host, 'people-accept', async () => {
    const { driver } = host;
    const field = await steps.find(byPlaceholder('Mobile Number'), 20000);
    await field.sendKeys(ada.mobile.national);
    const codes = world.codesSent(ada.mobile.e164);
    await steps.click(button('Get Code'));
    const code = await world.nextCode(ada.mobile.e164, codes);
    await (await steps.find(byPlaceholder('Verification Code'))).sendKeys(code);
    await steps.click(button('Verify your number'));
    await driver.wait(async () => (await currentPath()) === '/workspaces', 15000, 'signed in on the messages tab');

    await driver.wait(async () => (await dialogText('Connection Requests'))?.includes(`${bo.first} ${bo.last}`), 15000, 'the Connection Requests dialog');
    await steps.click(button('Accept'));
    await steps.click(button('Message'), 15000);
    await steps.find({ css: '[placeholder="Type message here..."]' }, 15000);
    assert.equal(await currentPath(), '/workspaces');
    await driver.wait(async () => (await driver.findElements({ css: '[data-testid="invitation-card"]' })).length === 0, 10000, 'the dialog closed');
  }));

  test('the People page lists the inviter under "Connections", connected today', withEvidence(() => host, 'people-page', async () => {
    await steps.click({ css: 'nav[aria-label="Main"] [aria-label="Connections"]' });
    await host.driver.wait(async () => (await currentPath()) === '/people', 10000);
    const row = { xpath: `//*[@data-testid="connection-row"][contains(., "${bo.first} ${bo.last}")]` };
    await steps.click(row, 15000);
    const today = new Date().toLocaleDateString('en-US', { month: 'long', day: '2-digit', year: 'numeric' });
    // The text as written (labels are shown in capitals).
    const profile = () => host.driver.executeScript(`return document.querySelector('[data-testid="connection-profile"]')?.textContent ?? ''`);
    await eventually(async () => {
      const text = await profile();
      return text.includes('Connected Since') && text.includes(today) && text.includes(`${bo.first} ${bo.last}`) ? true : undefined;
    }, 'the profile connected since today');
    const sections = await host.driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="people-header"]')].map((h) => h.textContent.trim())`,
    );
    assert.deepEqual(sections, ['Connections'], 'no requests are left, in either direction');
  }));
});
