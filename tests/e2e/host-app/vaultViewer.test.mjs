// The file viewer in the real desktop window: the picture, the Previous/Next buttons and the strip of
// small slides share the window without covering each other, and a screenshot of the window shows the
// strip with its slides.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { distinctColours, startHost } from '../host/harness.mjs';
import { vaultWindow } from './vaultWindow.mjs';
import { eventually, repo, startWorld, withEvidence } from './world.mjs';

const artifacts = process.env.TALVO_ARTIFACTS ?? path.join(repo, 'out/host-app-e2e');
mkdirSync(artifacts, { recursive: true });

// The demo account whose "Photos & Videos" folder holds a picture and a video.
const AVERY = { e164: '+12015550100', national: '2015550100' };

let world;
let host;
before(async () => {
  world = await startWorld(artifacts, { servicesFlags: ['--seed', 'demo'] });
  host = await startHost({ args: ['--dev-url', `${world.appUrl}/`], artifacts });
});
after(async () => {
  await host?.stop();
  await world?.stop();
});

test('the viewer shows its strip of small slides beside the picture', withEvidence(() => host, 'viewer-strip', async () => {
  const steps = vaultWindow(host);
  await steps.signInAndOpen(world, AVERY, 'Photos & Videos');
  await steps.click({ css: '[data-testid="vault-file-tile"][aria-label="Family Picnic.jpg"]' }, 15000);
  await steps.find({ css: '[data-testid="viewer-strip"]' }, 15000);
  await steps.find({ css: '[data-testid="picture-preview"] img[alt="Family Picnic.jpg"]' }, 15000);

  // Boxes once the picture has loaded and been centred.
  const layout = await eventually(async () => {
    const found = await host.driver.executeScript(`
      const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
      const picture = document.querySelector('[data-testid="picture-preview"] img[alt="Family Picnic.jpg"]');
      const strip = document.querySelector('[data-testid="viewer-strip"]');
      const slide = strip.querySelector('button[aria-label="Bouncing Ball.webm"]');
      if (!picture.complete || picture.naturalWidth === 0 || !slide) return null;
      const s = box(slide);
      const hit = document.elementFromPoint(s.x + s.width / 2, s.y + s.height / 2);
      return { picture: box(picture), strip: box(strip), slideHit: slide.contains(hit), ratio: devicePixelRatio,
        viewport: { width: innerWidth, height: innerHeight }, scrolls: document.scrollingElement.scrollHeight > innerHeight };
    `);
    return found ?? undefined;
  }, 'the picture loaded', 15000);
  await new Promise((resolve) => setTimeout(resolve, 700));

  const { picture, strip, viewport } = layout;
  assert.ok(strip.y + strip.height <= viewport.height + 0.5 && strip.y >= 0, `the strip is inside the window: ${JSON.stringify(layout)}`);
  assert.ok(picture.y + picture.height <= strip.y + 0.5, `the picture ends above the strip: ${JSON.stringify(layout)}`);
  assert.equal(layout.slideHit, true, 'a click on a slide reaches the slide');
  assert.equal(layout.scrolls, false, 'no scrollbar');

  // The strip's part of the screenshot holds the slides, not a flat band.
  const shot = await host.screenshot('viewer-strip');
  const band = path.join(artifacts, 'viewer-strip-band.png');
  const r = layout.ratio;
  execFileSync('/usr/bin/convert', [shot, '-crop', `${Math.round(strip.width * r)}x${Math.round(strip.height * r)}+${Math.round(strip.x * r)}+${Math.round(strip.y * r)}`, '+repage', band]);
  assert.ok(distinctColours(band) > 20, 'the strip shows its slides in the screenshot');

  // The other slide opens its file.
  await steps.click({ css: '[data-testid="viewer-strip"] button[aria-label="Bouncing Ball.webm"]' });
  const shownName = () => host.driver.executeScript('return document.querySelector(\'[data-testid="viewer-file-name"]\')?.textContent');
  await eventually(async () => ((await shownName()) === 'Bouncing Ball.webm' ? true : undefined), 'the video shown');
}));
