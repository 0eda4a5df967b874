// The interface as shipped: the bundle embedded in the host, served from its own asset origin, with
// no development server. The host opens its start document "/index.html"; the interface must route
// from there to the sign-in screen rather than show an empty window.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { distinctColours, startHost } from '../host/harness.mjs';
import { eventually, repo } from './world.mjs';

const artifacts = process.env.TALVO_ARTIFACTS ?? path.join(repo, 'out/host-app-e2e');
mkdirSync(artifacts, { recursive: true });

let host;
before(async () => {
  host = await startHost({ args: [], artifacts });
});
after(async () => {
  await host?.stop();
});

test('the embedded bundle starts at the sign-in screen', async () => {
  const signInShown = await eventually(async () => {
    const state = await host.driver.executeScript(
      'return { origin: location.origin, path: location.pathname, field: !!document.querySelector(\'input[placeholder="Mobile Number"]\') };',
    );
    return state.field ? state : undefined;
  }, 'the sign-in screen', 20000);
  assert.deepEqual(signInShown, { origin: 'talvo://localhost', path: '/login', field: true });
  // The field in the document does not mean its frame is on screen yet: a loaded machine paints later.
  await eventually(async () => {
    const png = await host.screenshot('embedded-sign-in');
    return distinctColours(png) > 2 ? png : undefined;
  }, 'the window to show more than a blank page', 20000);
});

test('what the sign-in screen loads after its first paint comes from the embedded bundle too', async () => {
  // The country list needs the pickers' chunk and the numbering metadata's, both fetched late.
  await host.driver.executeScript('document.querySelector(\'button[aria-label^="Country:"]\').click();');
  const countries = await eventually(async () => {
    const names = await host.driver.executeScript(
      'return document.querySelector(\'input[placeholder="Search Countries"]\') ? [...document.querySelectorAll(\'[role="option"]\')].map((o) => o.textContent) : [];',
    );
    // Each option is a flag and "Name +code".
    return names.some((name) => name.endsWith('Germany +49')) ? names : undefined;
  }, 'the country list', 20000);
  assert.ok(countries.length > 200, `every country is listed (${countries.length})`);
});
