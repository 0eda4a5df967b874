// A conversation's files view in Debian's Chromium with the services answered by the driver (route
// interception, no services process): the interface bundle as the product builds it, signed in with a
// stored token set. Each figure is printed next to the same view over 10 files, measured in the same run:
//  - first paint: from the click on "View Files" to the first painted tile (goal < 300 ms), 5,000 files,
//    the first time (the list fetched) and again (the list cached);
//  - search: from the Enter that commits a term to the one matching tile painted (goal < 50 ms).
// usage: node bench/client/workspace-files/driver.mjs [--chromium PATH] [--rounds N]
import { benchOptions, SERVICES, withBundleAndBrowser } from '../browserBench.mjs';
import { median, percentile } from '../figures.mjs';
import { signedInContext } from '../signedInContext.mjs';
import { ms, searchAndTime as searchAndTimeIn } from '../vaultTabBench.mjs';
import { ME, messages, workspace, workspaceId } from '../conversations/records.mjs';

const options = benchOptions(20);
const ROUNDS = options.rounds;
const MANY = 5_000;
const FEW = 10;
const TILE = 'vault-file-tile';
/** Types `term`, then times Enter to the one matching tile painted. */
const searchAndTime = (page, term) => searchAndTimeIn(page, 'Search files', TILE, term);
const ID = workspaceId(1);

/** "Invoice{i}" (5 digits) names exactly one file; PDFs, so every tile shows its name. */
function files(count) {
  const start = Date.parse('2026-10-01T08:00:00.000Z');
  return Array.from({ length: count }, (_, i) => ({
    file_id: `f${i.toString(16).padStart(23, '0')}`,
    workspace_id: ID,
    name: `Statement Invoice${String(i).padStart(5, '0')}.pdf`,
    description: `Monthly statement number ${i}`,
    content_type: 'application/pdf',
    size: 20_000 + i,
    status: { status_id: 4, description: 'Available' },
    storage_key: `k${i}`,
    has_thumbnail: false,
    uploaded_by: { user_id: 'bench0000000000000000000b', first_name: 'Jordan', last_name: 'Reyes' },
    date_uploaded: new Date(start + i * 60_000).toISOString(),
  }));
}

function answer(list, method, pathname) {
  const profile = { ...ME, mobile_number: '+12015550100', company_name: '', email_address: '', tos_valid: true, tos_version: 1 };
  if (pathname === '/mgmt/user-profiles/me') return profile;
  if (method !== 'GET') return {};
  const history = messages(ID, 20);
  const record = workspace(1, { name: 'Jordan Reyes', newest: history[0] });
  if (pathname === '/workspace/workspaces') return [record];
  if (pathname === '/workspace/workspaces/with-latest-messages') return [{ ...record, last_page: { messages: history }, additional_users: [ME] }];
  if (pathname === `/workspace/workspaces/${ID}/messages/latest`) return { workspace_id: ID, messages: history };
  if (pathname === '/workspace/workspaces/files' || pathname === `/workspace/workspaces/${ID}/files`) return list;
  return [];
}

async function signedInPage(browser, appUrl, list) {
  const context = await signedInContext(browser, (c) =>
    c.route(`${SERVICES}/**`, async (route) => {
      const request = route.request();
      const { pathname } = new URL(request.url());
      if (pathname.endsWith('/negotiate') || pathname.includes('/avatar') || pathname.includes('/photo')) {
        return route.fulfill({ status: 404, contentType: 'application/json', body: '{"code":"not-found","message":"none"}' });
      }
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer(list, request.method(), pathname)) });
    }),
  );
  const page = await context.newPage();
  await page.goto(`${appUrl}/workspaces`);
  await page.getByTestId('workspace-row').first().click();
  await page.getByRole('button', { name: 'View Files' }).waitFor();
  return { page, context };
}

/** Clicks the button named `name` and resolves with the ms until a tile is painted (or, `gone`, none is left). */
function clickAndTime(page, name, gone = false) {
  return page.evaluate(async ({ name, tile, gone }) => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent === name);
    if (!button) throw new Error(`no button ${name}`);
    const start = performance.now();
    button.click();
    await new Promise((resolve) => {
      const check = () => (Boolean(document.querySelector(`[data-testid="${tile}"]`)) !== gone ? resolve() : requestAnimationFrame(check));
      requestAnimationFrame(check);
    });
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    return performance.now() - start;
  }, { name, tile: TILE, gone });
}

async function viewFigures(browser, appUrl, count) {
  const { page, context } = await signedInPage(browser, appUrl, files(count));
  // The first open fetches the conversation's files (a page opened with a stored sign-in has not loaded them).
  const firstOpen = await clickAndTime(page, 'View Files');
  await clickAndTime(page, 'View Messages', true);
  const paint = [];
  for (let round = 0; round < Math.min(ROUNDS, 10); round++) {
    paint.push(await clickAndTime(page, 'View Files'));
    await clickAndTime(page, 'View Messages', true);
  }
  await clickAndTime(page, 'View Files');
  const search = [];
  for (let round = 0; round < ROUNDS; round++) {
    const term = `Invoice${String((round * 397) % count).padStart(5, '0')}`;
    search.push(await searchAndTime(page, term));
    await page.getByRole('button', { name: 'Clear Search Term' }).click();
    await page.getByTestId(TILE).nth(1).waitFor();
  }
  await context.close();
  return { firstOpen, paint, search };
}

await withBundleAndBrowser('workspace-files', options.chromium, async ({ browser, appUrl }) => {
  // The small view first: it also warms the bundle's caches for the big one.
  const few = await viewFigures(browser, appUrl, FEW);
  const many = await viewFigures(browser, appUrl, MANY);
  const row = (label, a, b) => console.log(`${label.padEnd(54)} ${a.padStart(22)} ${b.padStart(22)} ${(Number.parseFloat(a) / Number.parseFloat(b)).toFixed(2).padStart(6)}x`);
  console.log(`${'files view of one conversation'.padEnd(54)} ${`${MANY} files`.padStart(22)} ${`${FEW} files`.padStart(22)}  ratio`);
  row('first paint after the first "View Files", list fetched', ms(many.firstOpen), ms(few.firstOpen));
  row(`first paint after "View Files" again, median (${many.paint.length})`, ms(median(many.paint)), ms(median(few.paint)));
  row('first paint, p95', ms(percentile(many.paint, 95)), ms(percentile(few.paint, 95)));
  row(`search, Enter to painted, median (${ROUNDS})`, ms(median(many.search)), ms(median(few.search)));
  row('search, p95', ms(percentile(many.search, 95)), ms(percentile(few.search, 95)));
});
