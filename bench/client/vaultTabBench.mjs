// What the vault tab benchmarks share: the services' answers, a page signed in by a stored token set,
// the tab-open and search figures (the time from a tab's click to its first painted row, and from the
// Enter that commits a search to the one matching row painted), and the figures' arithmetic
// (figures.mjs's, with the millisecond format).
import { SERVICES } from './browserBench.mjs';
import { signedInContext } from './signedInContext.mjs';

/**
 * Answers the services for the signed-in `me`: its profile; the body `answer(request, pathname)` gives, if any;
 * 404 for the hub's negotiation and paths holding one of `missing`; an empty list or object otherwise.
 */
export async function answerServices(context, me, answer, missing) {
  const profile = { ...me, mobile_number: '+12015550100', company_name: '', email_address: '', tos_valid: true, tos_version: 1 };
  await context.route(`${SERVICES}/**`, async (route) => {
    const request = route.request();
    const { pathname } = new URL(request.url());
    const json = (status, body) => route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(body) });
    if (pathname === '/mgmt/user-profiles/me') return json(200, profile);
    const body = answer(request, pathname);
    if (body !== undefined) return json(200, body);
    if (pathname.endsWith('/negotiate') || missing.some((part) => pathname.includes(part))) return json(404, { code: 'not-found', message: 'none' });
    return json(200, request.method() === 'GET' ? [] : {});
  });
}

/** A context whose pages start signed in; `serve(context)` answers the services. Opens /vault. */
export async function signedInVaultPage(browser, appUrl, serve, tabName) {
  const context = await signedInContext(browser, serve);
  const page = await context.newPage();
  await page.goto(`${appUrl}/vault`);
  await page.getByRole('tab', { name: tabName }).waitFor();
  return { page, context };
}

/** Clicks the tab and resolves with the ms until the first row is painted. */
function openTabAndTime(page, tabName, rowTestId) {
  return page.evaluate(async ({ tabName, rowTestId }) => {
    const tab = [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent === tabName);
    if (!tab) throw new Error(`no ${tabName} tab`);
    const start = performance.now();
    tab.click();
    await new Promise((resolve) => {
      const check = () => (document.querySelector(`[data-testid="${rowTestId}"]`) ? resolve() : requestAnimationFrame(check));
      requestAnimationFrame(check);
    });
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    return performance.now() - start;
  }, { tabName, rowTestId });
}

async function backToFiles(page, rowTestId) {
  await page.getByRole('tab', { name: 'Files' }).click();
  await page.getByTestId(rowTestId).first().waitFor({ state: 'detached' });
}

/** Types `term` into the search field labelled `label`, then times Enter to the one matching row painted. */
export async function searchAndTime(page, label, rowTestId, term) {
  const box = page.getByRole('textbox', { name: label });
  await box.fill(term);
  await page.evaluate((label) => {
    window.benchEnterAt = undefined;
    document.querySelector(`input[aria-label="${label}"]`).addEventListener('keydown', (event) => {
      if (event.key === 'Enter') window.benchEnterAt = performance.now();
    }, { once: true, capture: true });
  }, label);
  const timing = page.evaluate(({ term, rowTestId }) => new Promise((resolve) => {
    const check = () => {
      const rows = [...document.querySelectorAll(`[data-testid="${rowTestId}"]`)];
      if (window.benchEnterAt !== undefined && rows.length === 1 && rows[0].textContent.includes(term)) {
        return requestAnimationFrame(() => resolve(performance.now() - window.benchEnterAt));
      }
      requestAnimationFrame(check);
    };
    check();
  }), { term, rowTestId });
  await box.press('Enter');
  return timing;
}

async function clearSearch(page, rowTestId) {
  await page.getByRole('button', { name: 'Clear Search Term' }).click();
  await page.getByTestId(rowTestId).nth(1).waitFor();
}

/**
 * Opens the tab (up to 10 times, back to Files in between) and searches it `rounds` times for `term(round)`,
 * in a page whose services `serve(context)` answers: `{ open, search }`, in ms.
 */
export async function tabFigures(browser, appUrl, serve, { tab, row, searchLabel, term, rounds }) {
  const { page, context } = await signedInVaultPage(browser, appUrl, serve, tab);
  const open = [];
  for (let round = 0; round < Math.min(rounds, 10); round++) {
    open.push(await openTabAndTime(page, tab, row));
    await backToFiles(page, row);
  }
  await openTabAndTime(page, tab, row);
  const search = [];
  for (let round = 0; round < rounds; round++) {
    search.push(await searchAndTime(page, searchLabel, row, term(round)));
    await clearSearch(page, row);
  }
  await context.close();
  return { open, search };
}

export { median, percentile } from './figures.mjs';
export const ms = (value) => `${value.toFixed(1)} ms`;
