// The People page in Debian's Chromium with the services answered by the driver (route interception,
// no services process): the interface bundle as the product builds it, signed in with a stored token
// set. Each figure is printed next to the same page with 10 rows, measured in the same run:
//  - loading "/people" to the first painted row (navigation start to the frame after it), the lists
//    fetched, and the part of it from the lists' answers to that row;
//  - switching to the page from the navigation bar to the first painted row, the lists cached (the
//    page's first paint, goal < 300 ms);
//  - search, the keystroke that completes a term to the frame after the one matching row is painted
//    (goal < 50 ms).
// usage: node bench/client/people/driver.mjs [--chromium PATH] [--rounds N]
import { benchOptions, withBundleAndBrowser } from '../browserBench.mjs';
import { median, percentile } from '../figures.mjs';
import { answerServices } from '../vaultTabBench.mjs';
import { signedInContext } from '../signedInContext.mjs';

const options = benchOptions(20);
const ROUNDS = options.rounds;
const MANY = { connections: 2_000, sent: 250, received: 250 };
const FEW = { connections: 6, sent: 2, received: 2 };
const ME = { user_id: 'bench0000000000000000000b', first_name: 'Avery', last_name: 'Stone', role_id: 1 };
const ms = (value) => `${value.toFixed(1)} ms`;

const pad = (i) => String(i).padStart(4, '0');
const number = (i) => `+1201555${pad(i % 10_000)}`;

/** "Surname{i}" is in exactly one connection; invitations are named apart ("Invitee"). */
function lists({ connections, sent, received }) {
  return {
    connections: [
      { connection_id: 1, user_id: 'support', first_name: 'TALVO', last_name: 'Support', role_id: 3, mobile_number: '+12015559999', date_created: '2026-01-01T00:00:00Z' },
      ...Array.from({ length: connections }, (_, i) => ({
        connection_id: 100 + i,
        user_id: `u${i}`,
        first_name: `Given${pad(i)}`,
        last_name: `Surname${pad(i)}`,
        company_name: i % 3 === 0 ? '' : `Company ${i % 97}`,
        mobile_number: number(i),
        has_profile_photo: false,
        role_id: 1,
        date_created: '2026-06-01T00:00:00Z',
      })),
    ],
    invitations: {
      sent: Array.from({ length: sent }, (_, i) => ({
        invitation_id: 10_000 + i,
        mobile_number: number(5000 + i),
        user: i % 4 === 0 ? { first_name: 'Manual', last_name: 'Entry', mobile_number: number(5000 + i) } : { first_name: `Invitee${pad(i)}`, last_name: 'Sent', mobile_number: number(5000 + i) },
      })),
      received: Array.from({ length: received }, (_, i) => ({
        invitation_id: 20_000 + i,
        user: { user_id: `r${i}`, first_name: `Inviter${pad(i)}`, last_name: 'Received', mobile_number: number(7000 + i), company_name: 'Elsewhere' },
      })),
    },
  };
}

function serve(context, data) {
  return answerServices(context, ME, (request, pathname) => {
    if (pathname === '/mgmt/connections') return data.connections;
    if (pathname === '/mgmt/invitations') return data.invitations;
    return undefined;
  }, ['/photo']);
}

// Any row of the list: with many received invitations the first rows are theirs.
const ROW = '[data-testid="connection-row"], [data-testid="received-invitation-row"], [data-testid="sent-invitation-row"]';

/** Resolves in the page once a row is painted: the ms since `since` (a performance.now()). */
const PAINTED_ROW = `(since) => new Promise((resolve) => {
  const check = () => document.querySelector('${ROW}')
    ? requestAnimationFrame(() => resolve(performance.now() - since))
    : requestAnimationFrame(check);
  check();
})`;

async function loadFigure(browser, appUrl, data) {
  const context = await signedInContext(browser, (context) => serve(context, data));
  const page = await context.newPage();
  await page.goto(`${appUrl}/people`);
  const loaded = await page.evaluate(`(${PAINTED_ROW})(0)`);
  // The client's own share: from the later of the two lists' first answers (the page fetches them
  // again when it opens) to the painted row.
  const listsAnswered = await page.evaluate(() => {
    const first = {};
    for (const entry of performance.getEntriesByType('resource')) {
      const list = /\/mgmt\/(connections|invitations)$/.exec(entry.name)?.[1];
      if (list) first[list] = Math.min(first[list] ?? Infinity, entry.responseEnd);
    }
    return Math.max(first.connections, first.invitations);
  });
  return { loaded, afterLists: loaded - listsAnswered, page, context };
}

/** From the nav entry's click to the first painted row; the page is on "/workspaces" before each. */
async function switchFigures(page, rounds) {
  const times = [];
  for (let round = 0; round < rounds; round++) {
    await page.getByRole('button', { name: 'Messages', exact: true }).click();
    await page.locator(ROW).first().waitFor({ state: 'detached' });
    times.push(await page.evaluate(`(() => {
      const start = performance.now();
      document.querySelector('button[aria-label="Connections"]').click();
      return (${PAINTED_ROW})(start);
    })()`));
  }
  return times;
}

/** Types all but the last character of a term, then times the last keystroke to its one row painted. */
async function searchFigures(page, count, rounds) {
  const box = page.getByRole('textbox', { name: 'Search' });
  const times = [];
  for (let round = 0; round < rounds; round++) {
    const term = `surname${pad((round * 7919 + 13) % count)}`;
    await box.fill(term.slice(0, -1));
    await page.evaluate(() => {
      window.benchKeyAt = undefined;
      document.querySelector('input[aria-label="Search"]').addEventListener('keydown', () => (window.benchKeyAt = performance.now()), { once: true, capture: true });
    });
    const timing = page.evaluate((term) => new Promise((resolve) => {
      const check = () => {
        const rows = [...document.querySelectorAll('[data-testid="connection-row"]')];
        if (window.benchKeyAt !== undefined && rows.length === 1 && rows[0].textContent.toLowerCase().includes(term)) {
          return requestAnimationFrame(() => resolve(performance.now() - window.benchKeyAt));
        }
        requestAnimationFrame(check);
      };
      check();
    }), term);
    await box.press(term.slice(-1));
    times.push(await timing);
    await box.fill('');
  }
  return times;
}

async function figuresFor(browser, appUrl, shape) {
  const log = (what) => process.env.BENCH_DEBUG && console.error(`${new Date().toISOString()} ${shape.connections}: ${what}`);
  const { loaded, afterLists, page, context } = await loadFigure(browser, appUrl, lists(shape));
  log(`loaded ${loaded}, ${afterLists} after the lists`);
  const switched = await switchFigures(page, Math.max(5, Math.floor(ROUNDS / 2)));
  log('switched');
  const search = await searchFigures(page, shape.connections, ROUNDS);
  log('searched');
  await context.close();
  return { loaded, afterLists, switched, search };
}

async function main() {
  await withBundleAndBrowser('people', options.chromium, async ({ browser, appUrl }) => {
    // The small page first and last: the first load of a fresh browser also pays for its caches.
    await figuresFor(browser, appUrl, FEW);
    const many = await figuresFor(browser, appUrl, MANY);
    const few = await figuresFor(browser, appUrl, FEW);
    const label = `${MANY.connections.toLocaleString('en-US')} connections and ${(MANY.sent + MANY.received).toLocaleString('en-US')} invitations`;
    const small = `${FEW.connections + FEW.sent + FEW.received} rows`;
    console.log(
      [
        `load /people to the first painted row, lists fetched: ${label} ${ms(many.loaded)}, ${small} ${ms(few.loaded)}; ratio ${(many.loaded / few.loaded).toFixed(2)}x`,
        `  of which from the lists' answers to the painted row: ${label} ${ms(many.afterLists)}, ${small} ${ms(few.afterLists)}; ratio ${(many.afterLists / few.afterLists).toFixed(2)}x`,
        `switch to the page from the navigation, lists cached: ${label} median ${ms(median(many.switched))} (goal < 300 ms), ${small} ${ms(median(few.switched))}; ` +
          `ratio ${(median(many.switched) / median(few.switched)).toFixed(2)}x`,
        `search, keystroke to the one matching row painted: ${label} median ${ms(median(many.search))}, p95 ${ms(percentile(many.search, 95))} (goal < 50 ms); ` +
          `${small} median ${ms(median(few.search))}, p95 ${ms(percentile(few.search, 95))}; ratio of the medians ${(median(many.search) / median(few.search)).toFixed(2)}x`,
      ].join('\n'),
    );
  });
}

await main();
