// The conversation screens in Debian's Chromium with the workspace service answered by the driver
// (route interception, no services process): the interface bundle as the product builds it, signed in
// with a stored token set. Each figure is printed next to a reference measured in the same run.
// usage: node bench/client/conversations/driver.mjs [--chromium PATH] [--rounds N]
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchOptions, SERVICES, servePage, withBundleAndBrowser } from '../browserBench.mjs';
import { median, percentile } from '../figures.mjs';
import { signedInContext } from '../signedInContext.mjs';
import { ATTACHMENT_KINDS, ME, messages, withAttachments, workspace, workspaceId } from './records.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.resolve(here, '../../../client/node_modules');
const options = benchOptions(5, { 'scroll-rounds': 3 });
const ROUNDS = options.rounds;
// Each round scrolls the timeline, the bare list and the timeline with attachments once, the first
// two in turn first: a loaded machine moves a single pass's p95 by half.
const SCROLL_ROUNDS = options['scroll-rounds'];
const HISTORY = 10_000;
const SCROLL_STEP_PX = 400;

// ---- the data each scenario serves

const NEWEST = 'The newest message of this long conversation';

function conversationsScenario() {
  const big = messages(workspaceId(1), HISTORY);
  big[0] = { ...big[0], content: NEWEST };
  return {
    workspaces: [workspace(1, { name: 'Long History', newest: big[0] }), workspace(2, { name: 'Empty Conversation' })],
    messages: new Map([[workspaceId(1), big], [workspaceId(2), []]]),
  };
}

/** The same long conversation, every fifth message with attachments; `thumbnail` answers every thumbnail request. */
function attachmentsScenario(thumbnail) {
  const big = messages(workspaceId(3), HISTORY, withAttachments);
  big[0] = { ...big[0], content: NEWEST };
  return {
    workspaces: [workspace(3, { name: 'Attachment History', newest: big[0] })],
    messages: new Map([[workspaceId(3), big]]),
    thumbnail,
    thumbnailsServed: 0,
    thumbnailFiles: new Set(),
  };
}

/** `count` conversations of one message each; "Contact{i}" (4 digits) names exactly one of them. */
const contact = (i) => `Contact${String(i).padStart(4, '0')}`;
function listScenario(count) {
  const entries = Array.from({ length: count }, (_, i) => {
    const id = workspaceId(100 + i);
    const list = messages(id, 1);
    return { record: workspace(100 + i, { name: `Person${i} ${contact(i)}`, newest: list[0] }), list };
  });
  return { workspaces: entries.map((e) => e.record), messages: new Map(entries.map((e) => [e.record.workspace_id, e.list])) };
}

function answer(scenario, method, pathname) {
  const profile = { ...ME, mobile_number: '+12015550100', company_name: '', email_address: '', tos_valid: true, tos_version: 1 };
  if (pathname === '/mgmt/user-profiles/me') return profile;
  const ws = /^\/workspace\/workspaces(\/.*)?$/.exec(pathname);
  if (ws && method === 'GET') {
    const rest = ws[1] ?? '';
    if (rest === '') return scenario.workspaces;
    if (rest === '/with-latest-messages') {
      return scenario.workspaces.map((w) => ({ ...w, last_page: { messages: scenario.messages.get(w.workspace_id) ?? [] }, additional_users: [ME] }));
    }
    const latest = /^\/([^/]+)\/messages\/latest$/.exec(rest);
    if (latest) return { workspace_id: latest[1], messages: scenario.messages.get(latest[1]) ?? [] };
    const members = /^\/([^/]+)\/additional-users$/.exec(rest);
    if (members) return [ME];
  }
  return method === 'GET' ? [] : {};
}

async function serveScenario(context, scenario, unknown) {
  await context.route(`${SERVICES}/**`, async (route) => {
    const request = route.request();
    const { pathname } = new URL(request.url());
    if (pathname.endsWith('/negotiate') || pathname.includes('/avatar') || pathname.includes('/photo')) {
      return route.fulfill({ status: 404, contentType: 'application/json', body: '{"code":"not-found","message":"none"}' });
    }
    // A file's pictures are one small JPEG; its contents an address that serves the same bytes.
    if (scenario.thumbnail && /\/files\/[^/]+\/thumbnails\/[^/]+$/.test(pathname)) {
      scenario.thumbnailsServed++;
      scenario.thumbnailFiles.add(pathname);
      return route.fulfill({ status: 200, contentType: 'image/jpeg', body: scenario.thumbnail });
    }
    if (scenario.thumbnail && pathname.startsWith('/bench/contents/')) return route.fulfill({ status: 200, contentType: 'image/jpeg', body: scenario.thumbnail });
    const contents = /\/files\/([^/]+)\/contents$/.exec(pathname);
    if (scenario.thumbnail && contents) return route.fulfill({ status: 200, contentType: 'text/plain', body: `${SERVICES}/bench/contents/${contents[1]}` });
    const body = answer(scenario, request.method(), pathname);
    if (Array.isArray(body) && body.length === 0) unknown.add(`${request.method()} ${pathname}`);
    return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(body) });
  });
}

async function signedInPage(browser, appUrl, scenario) {
  const unknown = new Set();
  const context = await signedInContext(browser, (c) => serveScenario(c, scenario, unknown));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${appUrl}/workspaces`);
  try {
    await page.getByTestId('workspace-row').first().waitFor();
  } catch (error) {
    const text = await page.evaluate(() => document.body.innerText.slice(0, 500));
    throw new Error(`no conversation listed at ${page.url()}: ${text}\n${errors.join('\n')}\nanswered []: ${[...unknown].join(', ')}`, { cause: error });
  }
  return { page, context, unknown };
}

// ---- what runs in the page

/** Clicks the row named `name` and resolves with the ms until `text` is in the timeline and painted. */
function openAndTime(page, name, text) {
  return page.evaluate(async ({ name, text }) => {
    const row = [...document.querySelectorAll('[data-testid="workspace-row"]')].find((r) => r.textContent.includes(name));
    if (!row) throw new Error(`no row ${name}`);
    // A timeline row: a message, or the top row of an empty conversation.
    const shown = () => [...document.querySelectorAll('[data-message-id], [data-virtuoso-scroller]')].some((t) => t.textContent.includes(text));
    const start = performance.now();
    row.click();
    await new Promise((resolve) => {
      const check = () => (shown() ? resolve() : requestAnimationFrame(check));
      requestAnimationFrame(check);
    });
    // The frame with the text is painted once the next frame begins.
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    return performance.now() - start;
  }, { name, text });
}

/** Closes the open conversation by choosing its row again. */
async function closeConversation(page, name) {
  await page.getByTestId('workspace-row').filter({ hasText: name }).click();
  await page.getByPlaceholder('Type message here...').waitFor({ state: 'detached' });
}

/**
 * Scrolls the virtualised list that holds `rowSelector` from the bottom to the top, one step a frame;
 * resolves with the frame times in ms.
 */
function scrollToTop(page, rowSelector, step) {
  return page.evaluate(async ({ rowSelector, step }) => {
    const scroller = document.querySelector(rowSelector)?.closest('[data-virtuoso-scroller]');
    if (!scroller) throw new Error(`no virtualised list holds ${rowSelector}`);
    scroller.scrollTop = scroller.scrollHeight;
    await new Promise((resolve) => setTimeout(resolve, 500));
    const frames = [];
    let last = await new Promise((resolve) => requestAnimationFrame(resolve));
    let still = 0;
    while (still < 5) {
      const before = scroller.scrollTop;
      // As a wheel turned back: the timeline stops holding on to its newest message, as it does for a
      // person scrolling (a bare change of scrollTop would have it return to the newest).
      scroller.dispatchEvent(new WheelEvent('wheel', { deltaY: -step, bubbles: true }));
      scroller.scrollTop = Math.max(0, before - step);
      const now = await new Promise((resolve) => requestAnimationFrame(resolve));
      frames.push(now - last);
      last = now;
      // Virtuoso corrects the offset as rows above are measured: the top is where it stays at 0.
      still = scroller.scrollTop === 0 ? still + 1 : 0;
    }
    return frames;
  }, { rowSelector, step });
}

/**
 * Types `term` into the search box and submits it with Enter; resolves with the ms from the Enter
 * keystroke until the "Searching" state is painted and until the one matching conversation is.
 */
async function searchAndTime(page, term) {
  const box = page.getByRole('textbox', { name: 'Search conversations' });
  await box.fill(term);
  await page.evaluate(() => {
    const input = document.querySelector('input[aria-label="Search conversations"]');
    window.benchEnterAt = undefined;
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') window.benchEnterAt = performance.now();
    }, { once: true, capture: true });
  });
  const timing = page.evaluate((term) => new Promise((resolve) => {
    const list = document.querySelector('[data-testid="workspace-list"]');
    let searching;
    const check = () => {
      if (window.benchEnterAt === undefined) return requestAnimationFrame(check);
      if (searching === undefined && list.querySelector('[aria-label="Searching"]')) searching = performance.now();
      const rows = [...list.querySelectorAll('[data-testid="workspace-row"]')];
      if (rows.length === 1 && rows[0].textContent.includes(term)) {
        // Painted once the next frame begins.
        const found = performance.now();
        return requestAnimationFrame(() => resolve({ searching: (searching ?? found) - window.benchEnterAt, results: performance.now() - window.benchEnterAt }));
      }
      requestAnimationFrame(check);
    };
    check();
  }), term);
  await box.press('Enter');
  return timing;
}

async function closeSearch(page) {
  await page.getByRole('button', { name: 'Clear Search Term' }).click();
  await page.getByTestId('workspace-row').nth(1).waitFor();
}

// ---- the reference page: a bare virtualised list of the same rows

/** The bare virtualised list, with the client's own React and Virtuoso. */
function serveReference(work) {
  const alias = Object.fromEntries(['react', 'react-dom', 'react-virtuoso'].map((name) => [name, path.join(modules, name)]));
  return servePage(path.join(here, 'reference'), work, { resolve: { alias } });
}

/** A small JPEG, drawn and encoded by the browser. */
async function smallJpeg(browser) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const dataUrl = await page.evaluate(() => {
    const canvas = Object.assign(document.createElement('canvas'), { width: 96, height: 96 });
    const g = canvas.getContext('2d');
    const gradient = g.createLinearGradient(0, 0, 96, 96);
    gradient.addColorStop(0, '#3a7bd5');
    gradient.addColorStop(1, '#f0c27b');
    g.fillStyle = gradient;
    g.fillRect(0, 0, 96, 96);
    return canvas.toDataURL('image/jpeg', 0.8);
  });
  await context.close();
  return Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');
}

/** A fresh context opened to the newest message of `name`, scrolled to the top. */
async function timelineScroll(browser, appUrl, scenario, name, unknown) {
  const opened = await signedInPage(browser, appUrl, scenario);
  opened.unknown.forEach((u) => unknown.add(u));
  await openAndTime(opened.page, name, NEWEST);
  const frames = await scrollToTop(opened.page, '[data-message-id]', SCROLL_STEP_PX);
  const tiles = await opened.page.locator('[data-testid="attachment-tile"], [data-testid="item-card"]').count();
  await opened.context.close();
  return { frames, tiles };
}

async function bareScroll(browser, url) {
  const bare = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  await bare.goto(url);
  // The scroller exists before any row has rendered: measuring then finds no row.
  await bare.locator('[data-row]').first().waitFor();
  const frames = await scrollToTop(bare, '[data-row]', SCROLL_STEP_PX);
  await bare.context().close();
  return frames;
}

// ---- figures

const ms = (value) => `${value.toFixed(1)} ms`;

async function main() {
  await withBundleAndBrowser('conversations', options.chromium, async ({ browser, appUrl, work }) => {
    const reference = await serveReference(work);
    const unknown = new Set();
    try {
      // Open to first paint, a conversation of 10,000 messages beside an empty one.
      const conversations = await signedInPage(browser, appUrl, conversationsScenario());
      conversations.unknown.forEach((u) => unknown.add(u));
      const open = [];
      const openEmpty = [];
      for (let round = 0; round < ROUNDS; round++) {
        openEmpty.push(await openAndTime(conversations.page, 'Empty Conversation', 'Messages will appear here as they are sent.'));
        await closeConversation(conversations.page, 'Empty Conversation');
        open.push(await openAndTime(conversations.page, 'Long History', NEWEST));
        await closeConversation(conversations.page, 'Long History');
      }
      await conversations.context.close();

      // The scrolls, interleaved: the timeline, the bare list, the timeline with attachments.
      const thumbnail = await smallJpeg(browser);
      const scrolls = [];
      for (let round = 0; round < SCROLL_ROUNDS; round++) {
        const timeline = () => timelineScroll(browser, appUrl, conversationsScenario(), 'Long History', unknown);
        const bareFirst = round % 2 === 1;
        const bareBefore = bareFirst ? await bareScroll(browser, reference.url) : undefined;
        const { frames } = await timeline();
        const bareFrames = bareBefore ?? (await bareScroll(browser, reference.url));
        const attachedScenario = attachmentsScenario(thumbnail);
        const attached = await timelineScroll(browser, appUrl, attachedScenario, 'Attachment History', unknown);
        scrolls.push({
          frames,
          bareFrames,
          attachedFrames: attached.frames,
          tilesShown: attached.tiles,
          thumbnailsServed: attachedScenario.thumbnailsServed,
          pictures: attachedScenario.thumbnailFiles.size,
        });
      }

      // Keystroke to results in a list of 1,000 conversations, next to a list of 10.
      const search = [];
      for (const count of [10, 1000]) {
        const list = await signedInPage(browser, appUrl, listScenario(count));
        list.unknown.forEach((u) => unknown.add(u));
        const times = [];
        for (let round = 0; round < ROUNDS; round++) {
          times.push(await searchAndTime(list.page, contact((round * 3) % 10)));
          await closeSearch(list.page);
        }
        search.push({ count, searching: times.map((t) => t.searching), results: times.map((t) => t.results) });
        await list.context.close();
      }

      const o = median(open);
      const e = median(openEmpty);
      const spread = (values, digits = 2, unit = 'x') => {
        const sorted = [...values].sort((a, b) => a - b);
        return `median ${median(values).toFixed(digits)}${unit} (${sorted[0].toFixed(digits)}–${sorted.at(-1).toFixed(digits)})`;
      };
      const rounds = scrolls.map((r) => {
        const p95 = percentile(r.frames, 95);
        const bareP95 = percentile(r.bareFrames, 95);
        const attachedP95 = percentile(r.attachedFrames, 95);
        return { ...r, p95, bareP95, attachedP95, ratio: p95 / bareP95, attachedRatio: attachedP95 / p95, attachedMedianRatio: median(r.attachedFrames) / median(r.frames) };
      });
      console.log(
        [
          `load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.cpus().length} cores`,
          `open a conversation of ${HISTORY.toLocaleString('en-US')} messages to first paint: median ${ms(o)} (goal < 300 ms); ` +
            `an empty one ${ms(e)}; ratio ${(o / e).toFixed(2)}x  [${open.map(ms).join(', ')}]`,
          `scroll it bottom to top, ${SCROLL_STEP_PX} px a frame, ${SCROLL_ROUNDS} rounds beside a bare virtualised list of the same rows (goal p95 <= 1.5x the bare list, aim 1.1x and < 8 ms):`,
          ...rounds.map(
            (r, i) =>
              `  round ${i + 1}: p95 frame ${ms(r.p95)}, median ${ms(median(r.frames))}, ${r.frames.length} frames; ` +
              `bare list p95 ${ms(r.bareP95)}, median ${ms(median(r.bareFrames))}, ${r.bareFrames.length} frames; ratio ${r.ratio.toFixed(2)}x`,
          ),
          `  p95 ratio to the bare list: ${spread(rounds.map((r) => r.ratio))}; p95 ${spread(rounds.map((r) => r.p95), 1, ' ms')}, ` +
            `bare list p95 ${spread(rounds.map((r) => r.bareP95), 1, ' ms')}`,
          `scroll it with ${(HISTORY / 5).toLocaleString('en-US')} of the messages carrying attachments (${ATTACHMENT_KINDS.join(', ')}), beside the round's timeline without them:`,
          ...rounds.map(
            (r, i) =>
              `  round ${i + 1}: p95 frame ${ms(r.attachedP95)}, median ${ms(median(r.attachedFrames))}, ${r.attachedFrames.length} frames; ` +
              `ratio p95 ${r.attachedRatio.toFixed(2)}x, median ${r.attachedMedianRatio.toFixed(2)}x; ${r.thumbnailsServed} thumbnail requests for ${r.pictures} pictures ` +
              `(${thumbnail.length} bytes each), ${r.tilesShown} tiles and cards in the DOM at the top`,
          ),
          `  p95 ratio to the timeline without attachments: ${spread(rounds.map((r) => r.attachedRatio))}; ` +
            `thumbnail requests per picture: ${spread(rounds.map((r) => r.thumbnailsServed / r.pictures), 3, '')}`,
          ...search.map(
            ({ count, searching, results }) =>
              `search, Enter to painted, ${count.toLocaleString('en-US')} conversations: "Searching" ${ms(median(searching))}, ` +
              `the result ${ms(median(results))} (it waits 100 ms after the result is ready)`,
          ),
          `ratio of the result, 1,000 to 10 conversations: ${(median(search[1].results) / median(search[0].results)).toFixed(2)}x`,
        ].join('\n'),
      );
      if (unknown.size) console.log(`answered with an empty list: ${[...unknown].sort().join(', ')}`);
    } finally {
      await reference.close();
    }
  });
}

await main();
