// The launcher count and clickable alerts in the real window, on a private session bus of the test's
// own (dbus-daemon) where a small notification server of ours (talvo_test_session_peer) answers the
// window's notifications, reports the launcher-entry signals it sees and clicks an alert on request.
// The demo seed gives Avery (in the window) and Jordan (who writes from the services) their direct
// conversation.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { startHost } from '../host/harness.mjs';
import { builtBinary, stopChild } from '../support/processes.mjs';
import { callServices, eventually, signInWithCode, startApp } from '../support/app.mjs';
import { repo, withEvidence } from './world.mjs';

const artifacts = process.env.TALVO_ARTIFACTS ?? path.join(repo, 'out/host-app-e2e');
mkdirSync(artifacts, { recursive: true });

const AVERY = { userId: 'demo00000000000000000001', e164: '+12015550100' };
const JORDAN = { userId: 'demo00000000000000000002', e164: '+12015550101' };

const peerBinary = () =>
  builtBinary('TALVO_SESSION_PEER', ['out/host/talvo_test_session_peer', 'out-host/host/talvo_test_session_peer'], 'talvo_test_session_peer');

/** dbus-daemon with a session bus of its own; resolves with its address once it listens. */
async function startSessionBus() {
  // Its complaints (it cannot raise its file limit when not started by root) are not the test's.
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const [line] = await Promise.race([
    once(readline.createInterface({ input: daemon.stdout }), 'line'),
    once(daemon, 'exit').then(([code]) => Promise.reject(new Error(`dbus-daemon exited (${code})`))),
  ]);
  return { daemon, address: line.trim() };
}

/** The peer on that bus: what it printed so far, and a click on a notification. */
async function startPeer(address) {
  const child = spawn(peerBinary(), [], { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address }, stdio: ['pipe', 'pipe', 'inherit'] });
  const seen = { notify: [], launcher: [], ready: false };
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const entry = JSON.parse(line);
    if (entry.ready) seen.ready = true;
    if (entry.notify) seen.notify.push(entry.notify);
    if (entry.launcher) seen.launcher.push(entry.launcher);
  });
  await eventually(() => (seen.ready ? true : undefined), 'the notification server owns its name');
  return { child, seen, click: (id) => child.stdin.write(`invoke ${id}\n`) };
}

describe('the launcher count and clickable alerts', () => {
  let app;
  let bus;
  let peer;
  let host;
  let jordan;
  let workspaceId;

  before(async () => {
    app = await startApp(artifacts, { prefix: 'talvo-host-badge-', servicesFlags: ['--seed', 'demo'] });
    const { services } = app;
    const avery = await signInWithCode(services, AVERY.e164);
    jordan = (await signInWithCode(services, JORDAN.e164)).access_token;
    const direct = await callServices(services.url, 'GET', `/workspace/workspaces/direct-with/${AVERY.userId}`, { token: jordan });
    workspaceId = direct.find((workspace) => workspace.is_direct).workspace_id;
    bus = await startSessionBus();
    peer = await startPeer(bus.address);
    // The accessibility bridge would start its own bus service on this one; the test needs none.
    host = await startHost({
      args: ['--dev-url', `${app.appUrl}/`],
      env: { DBUS_SESSION_BUS_ADDRESS: bus.address, NO_AT_BRIDGE: '1', GTK_A11Y: 'none' },
      artifacts,
    });
    // Signed in as the sign-in screen leaves it, with the conversations loaded (a hub event for a
    // conversation the list does not hold is ignored), then on the Vault, away from them.
    await host.driver.executeScript(
      (set) => {
        localStorage.setItem('access_token', set.access_token);
        localStorage.setItem('expires_in', String(set.expires_in));
        localStorage.setItem('refresh_token', set.refresh_token);
        localStorage.setItem('issued_at', new Date().toString());
        localStorage.setItem('tos_valid', 'true');
      },
      avery,
    );
    await host.driver.get(`${app.appUrl}/workspaces`);
    await eventually(async () => (await host.driver.findElements({ css: 'nav[aria-label="Main"] [aria-label="Vault"]' }))[0], 'the navigation', 20000);
    await eventually(() => host.driver.executeScript('return document.body.innerText.includes("Jordan")') .then((v) => v || undefined), 'the conversation list', 20000);
    await host.driver.findElement({ css: 'nav[aria-label="Main"] [aria-label="Vault"]' }).click();
  });

  after(async () => {
    await host?.stop();
    peer?.child.stdin.end();
    await stopChild(peer?.child);
    await stopChild(bus?.daemon);
    await app?.stop();
  });

  const send = (content) =>
    callServices(app.services.url, 'POST', `/workspace/workspaces/${workspaceId}/messages`, {
      token: jordan,
      body: { content, date_sent: new Date().toISOString() },
    });
  const page = () => host.driver.executeScript('return { path: location.pathname, text: document.body.innerText, focused: document.hasFocus() }');
  const lastCount = () => peer.seen.launcher.at(-1)?.count;

  test('a message for the inactive window raises the count and an alert whose click opens the conversation', withEvidence(() => host, 'badge-alert', async () => {
    await eventually(async () => ((await page()).text.includes('Vault') ? true : undefined), 'the signed-in window on the Vault', 20000);
    assert.ok(host.windowManager('has-class', 'com.TALVO.mobile'), "the window's WM_CLASS names its desktop entry, so docks group them");
    const first = await eventually(() => peer.seen.launcher[0], 'the first count once the first fetches settled', 20000);
    assert.equal(first.app_uri, 'application://com.TALVO.mobile.desktop');
    assert.equal(first.count_visible, first.count > 0);

    assert.ok(host.windowManager('blur'), 'the window loses the focus');
    // The activity flag follows the focus event; a message sent before it arrived would be "seen".
    await eventually(async () => ((await page()).focused ? undefined : true), 'the page to lose the focus');
    const before = lastCount();
    await send('Dinner at eight?');

    const raised = await eventually(() => peer.seen.launcher.find((update, i) => i > 0 && update.count === before + 1), 'the count one higher', 20000);
    assert.equal(raised.count_visible, true);
    const alert = await eventually(() => peer.seen.notify.find((n) => n.body === 'Dinner at eight?'), 'the alert', 20000);
    assert.match(alert.summary, /^Jordan Reyes/);
    assert.deepEqual(alert.actions, ['default', 'Open']);
    assert.equal(alert.desktop_entry, 'com.TALVO.mobile');

    peer.click(alert.id);
    const opened = await eventually(async () => {
      const now = await page();
      return now.path === '/workspaces' && now.text.includes('Dinner at eight?') ? now : undefined;
    }, 'the window on the conversation', 20000);
    assert.equal(opened.path, '/workspaces');
    await eventually(async () => ((await page()).focused ? true : undefined), 'the clicked alert to focus the window');
  }));

  test('a newer alert of the same conversation replaces the shown one', withEvidence(() => host, 'badge-replace', async () => {
    const first = peer.seen.notify.find((n) => n.body === 'Dinner at eight?');
    assert.ok(host.windowManager('blur'));
    await eventually(async () => ((await page()).focused ? undefined : true), 'the page to lose the focus');
    await send('Or nine?');
    const second = await eventually(() => peer.seen.notify.find((n) => n.body === 'Or nine?'), 'the second alert', 20000);
    assert.equal(second.replaces_id, first.id, 'it replaces the first instead of piling up');
  }));
});
