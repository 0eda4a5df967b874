// The packaged talvo, unpacked from its .deb: it starts under Xvfb and shows the sign-in screen of
// the bundle embedded in it. TALVO_HOST_BIN names the unpacked usr/bin/talvo (scripts/suites/70-package.sh).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { distinctColours, startHost } from '../host/harness.mjs';
import { eventually } from '../support/app.mjs';

let host;
before(async () => {
  host = await startHost({ args: [] });
});
after(async () => {
  await host?.stop();
});

test('the installed talvo starts at the sign-in screen of its embedded bundle', async () => {
  const shown = await eventually(async () => {
    const state = await host.driver.executeScript(
      'return { origin: location.origin, path: location.pathname, field: !!document.querySelector(\'input[placeholder="Mobile Number"]\') };',
    );
    return state.field ? state : undefined;
  }, 'the sign-in screen', 20000);
  assert.deepEqual(shown, { origin: 'talvo://localhost', path: '/login', field: true });
  assert.equal(await host.driver.executeScript('return document.title'), 'TALVO', 'the production profile names no environment');
  assert.ok(distinctColours(await host.screenshot('package-sign-in')) > 2, 'the window shows more than a blank page');
});
