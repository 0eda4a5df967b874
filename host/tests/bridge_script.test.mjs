// The page side of the bridge (bridge/bridge.js) against a fake WebKit message channel.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const source = readFileSync(new URL('../bridge/bridge.js', import.meta.url), 'utf8');
const config = { origin: 'talvo://localhost', token: 'secret-token', invokeHandler: 'talvoInvoke', shellHandler: 'talvoShell' };

// A window whose channels record every message and answer with `answer(message)`.
function load({ origin = config.origin, answer = () => ({ ok: true, value: null }) } = {}) {
  const sent = [];
  const channel = (name) => ({
    postMessage(text) {
      const message = JSON.parse(text);
      sent.push({ channel: name, ...message });
      const reply = answer(message, name);
      return reply instanceof Promise ? reply : Promise.resolve(JSON.stringify(reply));
    },
  });
  const window = {
    location: { origin },
    webkit: { messageHandlers: { talvoInvoke: channel('invoke'), talvoShell: channel('shell') } },
  };
  new Function('window', 'config', source)(window, config);
  return { host: window.__TALVO_HOST__, sent, window };
}

const tick = () => new Promise((resolve) => setImmediate(resolve));

test('defined only on the application origin', () => {
  assert.equal(load({ origin: 'https://elsewhere.example' }).host, undefined);
  const { host, window } = load();
  assert.ok(Object.isFrozen(host) && Object.isFrozen(host.shell));
  assert.deepEqual(Object.keys(host).sort(), ['invoke', 'listen', 'shell']);
  assert.throws(() => { window.__TALVO_HOST__ = {}; });
});

test('invoke sends the token and settles with the envelope; rejections are strings', async () => {
  const { host, sent } = load({
    answer: (m) => (m.name === 'allow_dir' ? { ok: true, value: null } : { ok: false, error: `command ${m.name} not found` }),
  });
  assert.equal(await host.invoke('allow_dir', { directory: '/x', rescursive: true }), null);
  await assert.rejects(host.invoke('set_badges', { count: 1 }), (e) => e === 'command set_badges not found');
  await host.invoke('allow_dir');
  assert.deepEqual(sent[0], { channel: 'invoke', token: 'secret-token', name: 'allow_dir', args: { directory: '/x', rescursive: true } });
  assert.deepEqual(sent[2].args, {});
  await assert.rejects(host.invoke(''), (e) => e === 'invalid invoke message: command must be a non-empty string');
  await assert.rejects(host.invoke(42), (e) => typeof e === 'string');
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(host.invoke('allow_dir', cyclic), (e) => e.startsWith('invalid invoke message: arguments are not JSON'));
  assert.equal(sent.length, 3, 'malformed calls never reach the host');
});

test('a failing channel rejects with its message as a string', async () => {
  const { host } = load({ answer: () => Promise.reject(new Error('channel closed')) });
  await assert.rejects(host.invoke('allow_dir', {}), (e) => e === 'channel closed');
});

test('listen delivers in order, survives a throwing callback, and unlistens', () => {
  const { host } = load();
  const seen = [];
  const stop = host.listen('download://progress', (p) => seen.push(['a', p.progress]));
  host.listen('download://progress', () => { throw new Error('listener bug'); });
  host.listen('download://progress', (p) => seen.push(['b', p.progress]));
  const quiet = console.error;
  console.error = () => {};
  try {
    host.__dispatch([['download://progress', { progress: 1, total: 2 }], ['other', 0], ['download://progress', { progress: 2, total: 2 }]]);
    stop();
    stop();
    host.__dispatch([['download://progress', { progress: 3, total: 3 }]]);
  } finally {
    console.error = quiet;
  }
  assert.deepEqual(seen, [['a', 1], ['b', 1], ['a', 2], ['b', 2], ['b', 3]]);
  assert.throws(() => host.listen('x'), TypeError);
});

test('close requested: intercept follows the listeners; preventDefault keeps the window', async () => {
  const { host, sent } = load();
  const shellCalls = () => sent.filter((m) => m.channel === 'shell').map((m) => [m.name, m.args]);
  let prevent = true;
  const unlisten = host.listen('window://close-requested', async (event) => {
    await tick();
    if (prevent) event.preventDefault();
  });
  host.__dispatch([['window://close-requested', null]]);
  await tick();
  await tick();
  assert.deepEqual(shellCalls(), [['setCloseIntercept', { enabled: true }]]);
  prevent = false;
  host.__dispatch([['window://close-requested', null]]);
  await tick();
  await tick();
  assert.deepEqual(shellCalls().at(-1), ['closeWindow', {}]);
  unlisten();
  assert.deepEqual(shellCalls().at(-1), ['setCloseIntercept', { enabled: false }]);
});

test('localFileUrl encodes each component and keeps the separators', () => {
  const { host } = load();
  assert.equal(host.shell.localFileUrl('/home/ann/My Files/a#1.png'), 'talvo-file://localhost/home/ann/My%20Files/a%231.png');
  assert.equal(host.shell.localFileUrl('/tmp/%2e%2e/é?.txt'), 'talvo-file://localhost/tmp/%252e%252e/%C3%A9%3F.txt');
  assert.throws(() => host.shell.localFileUrl('relative/path'), TypeError);
});

test('shell calls go on their own channel with named arguments', async () => {
  const { host, sent } = load();
  await host.shell.confirmDialog('Delete?', { title: 'Vault', kind: 'error' });
  await host.shell.dirname('/a/b');
  await host.shell.openDialog({ multiple: true, filters: [{ name: 'CSV', extensions: ['csv'] }] });
  assert.deepEqual(sent.map((m) => [m.channel, m.name, m.args]), [
    ['shell', 'confirmDialog', { title: 'Vault', kind: 'error', message: 'Delete?' }],
    ['shell', 'dirname', { path: '/a/b' }],
    ['shell', 'openDialog', { multiple: true, filters: [{ name: 'CSV', extensions: ['csv'] }] }],
  ]);
});
