// The vault's layouts measured in Chromium: the viewer's picture, step buttons, page controls and strip
// of small slides never overlap and stay on screen at every window size, the strip answers clicks, and
// the password import preview fits the window without scrolling sideways.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Locator, type Page } from '@playwright/test';
import { AVERY, openAs } from '../support/conversations';
import { signInNewAccount } from '../support/flows';

const passwordFixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/passwords');

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

async function boxOf(locator: Locator): Promise<Box> {
  const box = await locator.boundingBox();
  if (!box) throw new Error(`${locator.toString()} has no box`);
  return box;
}

const overlap = (a: Box, b: Box): boolean => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** Every box inside the viewport and no two of them overlapping. */
function expectLaidOut(page: Page, boxes: Record<string, Box>): void {
  const viewport = page.viewportSize();
  if (!viewport) throw new Error('no viewport');
  const names = Object.keys(boxes);
  for (const name of names) {
    const b = boxes[name];
    expect(b.x >= -0.5 && b.y >= -0.5 && b.x + b.width <= viewport.width + 0.5 && b.y + b.height <= viewport.height + 0.5, `${name} on screen: ${JSON.stringify(b)}`).toBe(true);
  }
  for (const [i, a] of names.entries()) {
    for (const b of names.slice(i + 1)) expect(overlap(boxes[a], boxes[b]), `${a} and ${b} overlap`).toBe(false);
  }
}

/** Nothing scrolls: neither the document nor the viewer. */
async function expectNoScrolling(page: Page): Promise<void> {
  const scrolls = await page.evaluate(() =>
    [document.scrollingElement, ...document.querySelectorAll('.mantine-Modal-content')]
      .filter((e): e is Element => e !== null)
      .some((e) => e.scrollHeight > e.clientHeight + 1 || e.scrollWidth > e.clientWidth + 1),
  );
  expect(scrolls, 'a scrollbar').toBe(false);
}

async function openFolder(page: Page, name: string): Promise<void> {
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
  await page.getByTestId('vault-folder-row').filter({ has: page.getByText(name, { exact: true }) }).click();
}

for (const viewport of [
  { width: 1280, height: 800 },
  { width: 1500, height: 800 },
  { width: 420, height: 800 },
]) {
  test(`viewer at ${viewport.width}×${viewport.height}: picture, steps and strip apart, the strip clickable`, async ({ browser }) => {
    const { context, page } = await openAs(browser, AVERY, viewport);
    await openFolder(page, 'Photos & Videos');
    await page.getByTestId('vault-file-tile').and(page.getByRole('button', { name: 'Family Picnic.jpg' })).click();
    const picture = page.getByTestId('picture-preview').getByRole('img', { name: 'Family Picnic.jpg' });
    await expect(picture).toBeVisible();
    // The picture is centred after it loads; its box is the one the user sees once that has settled.
    await expect.poll(async () => (await boxOf(picture)).height).toBeGreaterThan(50);
    await page.waitForTimeout(700);
    const strip = page.getByTestId('viewer-strip');
    const steps = { previous: page.getByRole('button', { name: 'Previous', exact: true }), next: page.getByRole('button', { name: 'Next', exact: true }) };
    expectLaidOut(page, {
      picture: await boxOf(picture),
      previous: await boxOf(steps.previous),
      next: await boxOf(steps.next),
      strip: await boxOf(strip),
    });
    await expectNoScrolling(page);

    // The other file's slide takes a real click (Playwright refuses a covered target).
    await strip.getByRole('button', { name: 'Bouncing Ball.webm' }).click({ timeout: 5000 });
    await expect(page.getByTestId('viewer-file-name')).toHaveText('Bouncing Ball.webm');
    await strip.getByRole('button', { name: 'Family Picnic.jpg' }).click({ timeout: 5000 });
    await expect(page.getByTestId('viewer-file-name')).toHaveText('Family Picnic.jpg');
    await context.close();
  });

  test(`PDF at ${viewport.width}×${viewport.height}: the page fits and its controls are on screen`, async ({ browser }) => {
    const { context, page } = await openAs(browser, AVERY, viewport);
    await openFolder(page, 'Medical');
    await page.getByTestId('vault-file-tile').and(page.getByRole('button', { name: 'Vaccination Record.pdf' })).click();
    await page.getByRole('button', { name: 'View', exact: true }).click();
    await expect(page.getByTestId('pdf-page-number')).toBeVisible({ timeout: 20_000 });
    const canvas = page.getByRole('img', { name: 'Page 1' }).or(page.locator('canvas[aria-label="Page 1"]'));
    await expect.poll(async () => (await boxOf(canvas)).width).toBeGreaterThan(50);
    const pageBox = await boxOf(canvas);
    expect(pageBox.x + pageBox.width, 'the page inside the window').toBeLessThanOrEqual(viewport.width);
    expectLaidOut(page, {
      'previous page': await boxOf(page.getByRole('button', { name: 'Previous Page' })),
      'next page': await boxOf(page.getByRole('button', { name: 'Next Page' })),
      'page number': await boxOf(page.getByTestId('pdf-page-number')),
    });
    await expectNoScrolling(page);
    await context.close();
  });
}

test('the password import preview fits 1280 px without scrolling sideways, passwords masked', async ({ page }) => {
  await signInNewAccount(page, 'Ida', 'Import');
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
  await page.getByRole('tab', { name: 'Passwords' }).click();
  await page.getByRole('button', { name: 'Get Started with Passwords' }).click();
  await page.getByRole('button', { name: 'Create Password' }).click();
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Import File(s)' }).click();
  await (await chooser).setFiles(path.join(passwordFixtures, 'logins.csv'));
  const table = page.getByRole('table', { name: 'Passwords to import' });
  await expect(table).toBeVisible();

  const sideways = await page.evaluate(() =>
    [...document.querySelectorAll('*')].some((e) => {
      const style = getComputedStyle(e);
      const scrolls = ['auto', 'scroll'].includes(style.overflowX) || e === document.scrollingElement;
      return scrolls && e.scrollWidth > e.clientWidth + 1;
    }),
  );
  expect(sideways, 'something scrolls sideways').toBe(false);
  const tableBox = await boxOf(table);
  for (const header of ['Website', 'Login', 'Name', 'Password', 'Notes']) {
    const cell = await boxOf(table.getByRole('columnheader', { name: header }));
    expect(cell.x + cell.width, `${header} inside the table`).toBeLessThanOrEqual(tableBox.x + tableBox.width + 0.5);
    expect(cell.x + cell.width, `${header} inside the window`).toBeLessThanOrEqual(1280);
  }
  // The password column is masked: the values read from the file are not on screen.
  await expect(table.locator('td:nth-child(4)').filter({ hasText: /^•+$/ }).first()).toBeVisible();
  for (const secret of ['mail-secret-1', 'pw;with;semicolons']) await expect(table.getByText(secret)).toHaveCount(0);
});
