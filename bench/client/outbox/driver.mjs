// The outbox of unconfirmed changes in Debian's Chromium, with the interface bundle as the product
// builds it. Each figure is printed next to a reference measured in the same run:
//  - a restart with 500 waiting operations (250 password and 250 note creates in IndexedDB), from the
//    navigation to the Passwords list showing the first of them, next to the same restart with an
//    empty outbox showing the stored entry (goal: less than 200 ms more); the services are answered
//    by the driver, and the creates it is sent are left unanswered, so that they stay waiting;
//  - replaying 500 password creates kept offline against real local services, from the network's
//    return to an empty journal, next to 500 sequential plain POSTs of the same entries from the same
//    page (goal: within 1.5×).
// usage: node bench/client/outbox/driver.mjs [--chromium PATH] [--rounds N]   (TALVO_SERVICES_BIN: the services)
import { createWriteStream, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { callServices, createAccount, signInWithCode } from '../../../tests/e2e/support/app.mjs';
import { startServices } from '../../../tests/e2e/support/processes.mjs';
import { benchOptions, withBundleAndBrowser } from '../browserBench.mjs';
import { median } from '../figures.mjs';
import { signedInContext } from '../signedInContext.mjs';
import { answerServices, ms } from '../vaultTabBench.mjs';

const options = benchOptions(5);
const WAITING = 500;
const ME = { user_id: 'bench0000000000000000000b', first_name: 'Avery', last_name: 'Stone', role_id: 1 };
const STORED = { password_id: 'p00000000000000000000001', name: 'Stored Entry', website_url: '', user_name: '', password: null, password_notes: null };

// The terms version the client accepts (identity/termsOfUse).
const TERMS_VERSION = 2;

const uuid = (i) => `00000000-0000-4000-8000-${i.toString(16).padStart(12, '0')}`;

/** The journal entries a session left: `count` creates, half passwords, half notes (names sort before the stored entry). */
function journalEntries(userId, count, kinds = ['password', 'note']) {
  return Array.from({ length: count }, (_, i) => {
    const kind = kinds[i % kinds.length];
    const name = `A Waiting ${String(i).padStart(4, '0')}`;
    const fields =
      kind === 'password'
        ? { name, website_url: '', user_name: 'bench', password: null, password_notes: null }
        : { name, content: null, date_created: '2026-12-01T08:00:00.000Z', date_last_updated: null };
    return { seq: i + 1, userId, kind, recordId: uuid(i + 1), action: 'create', fields, label: name, attempts: 0, verify: false };
  });
}

const sleep = (delay) => new Promise((resolve) => setTimeout(resolve, delay));

/** Waits until the page's outbox has created its database. */
async function outboxOpened(page) {
  while (!(await page.evaluate(async () => (await indexedDB.databases()).some((db) => db.name === 'talvo-outbox')))) await sleep(20);
}

/** Puts `entries` into the page's outbox database (which the app has opened and laid out by then). */
function seedJournal(page, entries) {
  return page.evaluate(
    (entries) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('talvo-outbox');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('entries', 'readwrite');
          for (const entry of entries) tx.objectStore('entries').put(entry);
          tx.oncomplete = () => {
            db.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    entries,
  );
}

const journalSize = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('talvo-outbox');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const count = db.transaction('entries').objectStore('entries').count();
          count.onsuccess = () => {
            db.close();
            resolve(count.result);
          };
        };
      }),
  );

/** Loads /vault, opens the Passwords tab, and resolves with the ms from the navigation to the row named `name` painted. */
async function restartAndTime(page, appUrl, name) {
  await page.goto(`${appUrl}/vault`);
  await page.getByRole('tab', { name: 'Passwords' }).click();
  return page.evaluate(async (name) => {
    await new Promise((resolve) => {
      const shown = () => [...document.querySelectorAll('[data-testid="password-row"]')].some((row) => row.textContent?.includes(name));
      const check = () => (shown() ? resolve() : requestAnimationFrame(check));
      check();
    });
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    return performance.now();
  }, name);
}

async function restartFigures(browser, appUrl) {
  const serve = (context) =>
    answerServices(
      context,
      ME,
      (request, pathname) => {
        if (pathname === '/passwords/passwords' && request.method() === 'GET') return [STORED];
        return undefined;
      },
      ['/photo'],
    ).then(() =>
      // The creates stay on their way: what is measured is the list showing what waits.
      context.route(/\/(passwords\/passwords|notes\/notes\/sync)$/, (route) => (route.request().method() === 'POST' ? undefined : route.fallback())),
    );
  const times = { waiting: [], empty: [] };
  for (let round = 0; round < options.rounds; round++) {
    for (const which of ['empty', 'waiting']) {
      const context = await signedInContext(browser, serve);
      await context.addInitScript((userId) => localStorage.setItem('outbox_user', userId), ME.user_id);
      const page = await context.newPage();
      await page.goto(`${appUrl}/vault`);
      await page.getByRole('tab', { name: 'Passwords' }).waitFor();
      await outboxOpened(page);
      if (which === 'waiting') await seedJournal(page, journalEntries(ME.user_id, WAITING));
      times[which].push(await restartAndTime(page, appUrl, which === 'waiting' ? 'A Waiting 0000' : STORED.name));
      await context.close();
    }
  }
  return times;
}

/** A signed-in page against the real services, the journal seeded with `count` password creates. */
async function replayFigures(browser, appUrl, services) {
  const mobile = `+1201555${String(Date.now() % 10000).padStart(4, '0')}`;
  await createAccount(services, mobile, 'Bench', 'Outbox');
  const tokens = await signInWithCode(services, mobile);
  await callServices(services.url, 'PUT', `/mgmt/user-profiles/me/agreeOnTerms/${TERMS_VERSION}`, { token: tokens.access_token });
  const me = await callServices(services.url, 'GET', '/mgmt/user-profiles/me', { token: tokens.access_token });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((tokens) => {
    localStorage.setItem('access_token', tokens.access_token);
    localStorage.setItem('expires_in', String(tokens.expires_in));
    localStorage.setItem('refresh_token', tokens.refresh_token);
    localStorage.setItem('issued_at', new Date().toString());
    localStorage.setItem('tos_valid', 'true');
  }, tokens);
  const page = await context.newPage();
  await page.goto(`${appUrl}/vault`);
  await outboxOpened(page);
  await page.waitForFunction(() => localStorage.getItem('outbox_user') !== null);

  const replays = [];
  const plain = [];
  for (let round = 0; round < options.rounds; round++) {
    // A restart with the services out of reach reads the journal; then the network returns.
    const unreachable = `${services.url}/**`;
    await context.route(unreachable, (route) => route.abort('internetdisconnected'));
    const entries = journalEntries(String(me.user_id), WAITING, ['password']).map((entry) => ({ ...entry, seq: entry.seq + round * WAITING, recordId: uuid(entry.seq + (round + 1) * 100000) }));
    await seedJournal(page, entries);
    await page.reload();
    await page.getByRole('tab', { name: 'Passwords' }).waitFor();
    await context.setOffline(true);
    await context.unroute(unreachable);
    const start = Date.now();
    await context.setOffline(false);
    while ((await journalSize(page)) !== 0) await sleep(20);
    replays.push(Date.now() - start);
    const stored = await callServices(services.url, 'GET', '/passwords/passwords', { token: tokens.access_token });
    const replayed = stored.filter((entry) => String(entry.name).startsWith('A Waiting')).length;
    if (replayed !== WAITING * (round + 1)) throw new Error(`${replayed} replayed entries stored, not ${WAITING * (round + 1)}`);

    plain.push(
      await page.evaluate(
        async ({ base, token, count, round }) => {
          const start = performance.now();
          for (let i = 0; i < count; i++) {
            const entry = { name: `Plain ${round} ${i}`, website_url: '', user_name: 'bench', password: null, password_notes: null };
            const response = await fetch(`${base}/passwords/passwords`, {
              method: 'POST',
              headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
              body: JSON.stringify([entry]),
            });
            await response.json();
          }
          return performance.now() - start;
        },
        { base: services.url, token: tokens.access_token, count: WAITING, round },
      ),
    );
  }
  if ((await journalSize(page)) !== 0) throw new Error('the journal was not emptied');
  await context.close();
  return { replays, plain };
}

async function main() {
  const restart = await withBundleAndBrowser('outbox', options.chromium, ({ browser, appUrl }) => restartFigures(browser, appUrl));

  const work = mkdtempSync(path.join(os.tmpdir(), 'talvo-bench-outbox-services-'));
  const services = await startServices(work, createWriteStream(path.join(work, 'talvo-services.log')));
  let replay;
  try {
    replay = await withBundleAndBrowser('outbox-replay', options.chromium, ({ browser, appUrl }) => replayFigures(browser, appUrl, services), services.url);
  } finally {
    await services.stop();
    rmSync(work, { recursive: true, force: true });
  }

  const waiting = median(restart.waiting);
  const empty = median(restart.empty);
  const replayed = median(replay.replays);
  const plain = median(replay.plain);
  console.log(
    [
      `restart to the Passwords list showing what waits, ${WAITING} operations waiting: median ${ms(waiting)}; an empty outbox ${ms(empty)}; ` +
        `difference ${ms(waiting - empty)} (goal < 200 ms), ratio ${(waiting / empty).toFixed(2)}x`,
      `replaying ${WAITING} password creates against the local services: median ${ms(replayed)}; ${WAITING} sequential plain POSTs ${ms(plain)}; ` +
        `ratio ${(replayed / plain).toFixed(2)}x (goal within 1.5x)`,
    ].join('\n'),
  );
}

await main();
