// The Vault by the keyboard alone: sign in, reach the Vault, move between its tabs with the arrow keys,
// open a folder and a file, open and close a dialog of the viewer, and close the viewer: each time the
// focus is back where the user opened it.
import { expect, test, type Locator, type Page } from '@playwright/test';
import { AVERY } from '../support/conversations';
import { appUrl } from '../support/flows';
import { codesSent, nextCode } from '../support/outbox';

/** Presses Tab until `target` has focus (a keyboard user's way there), failing after `limit` presses. */
async function tabTo(page: Page, target: Locator, limit = 80): Promise<void> {
  for (let i = 0; i < limit; i++) {
    if (await target.evaluate((e) => e === document.activeElement).catch(() => false)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`${target.toString()} not reached in ${limit} presses of Tab`);
}

/** The focused element, or the frame around it, draws a visible ring: an outline or a box shadow. */
async function expectFocusVisible(target: Locator): Promise<void> {
  const ring = await target.evaluate((focused) => {
    for (let e: Element | null = focused, level = 0; e && level < 3; e = e.parentElement, level++) {
      const style = getComputedStyle(e);
      if ((style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0) || style.boxShadow !== 'none') return true;
    }
    return false;
  });
  expect(ring, `${target.toString()} shows that it has focus`).toBe(true);
}

test('sign in, open the Vault and a file, close it with the focus restored, all by keyboard', async ({ page }) => {
  test.setTimeout(90_000);
  // Avery's demo vault has folders and files.
  await page.goto(appUrl('/login'));
  const number = page.getByPlaceholder('Mobile Number');
  await expect(number).toBeFocused();
  await expectFocusVisible(number);
  await page.keyboard.type(AVERY.e164.replace('+1', ''));
  const before = codesSent(AVERY.e164);
  await page.keyboard.press('Enter');
  const code = await nextCode(AVERY.e164, before);
  const codeField = page.getByPlaceholder('Verification Code');
  await expect(codeField).toBeVisible();
  await tabTo(page, codeField);
  await page.keyboard.type(code);
  await tabTo(page, page.getByRole('button', { name: 'Verify your number' }));
  await page.keyboard.press('Enter');
  await expect(page).toHaveURL(/\/workspaces$/);

  const vault = page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' });
  await tabTo(page, vault);
  await expectFocusVisible(vault);
  await page.keyboard.press('Enter');
  await expect(page).toHaveURL(/\/vault$/);

  // The tabs follow the arrow keys and keep the focus while the page under them changes.
  const files = page.getByRole('tab', { name: 'Files' });
  await tabTo(page, files);
  await page.keyboard.press('ArrowRight');
  await expect(page.getByRole('tab', { name: 'Notes' })).toBeFocused();
  await expect(page.getByRole('tab', { name: 'Notes' })).toHaveAttribute('aria-selected', 'true');
  await page.keyboard.press('ArrowLeft');
  await expect(files).toBeFocused();
  await expect(files).toHaveAttribute('aria-selected', 'true');

  const folder = page.getByTestId('vault-folder-row').filter({ has: page.getByText('Photos & Videos', { exact: true }) });
  await tabTo(page, folder);
  await expectFocusVisible(folder);
  await page.keyboard.press('Enter');
  const picnic = page.getByTestId('vault-file-tile').and(page.getByRole('button', { name: 'Family Picnic.jpg' }));
  await tabTo(page, picnic);
  await expectFocusVisible(picnic);
  await page.keyboard.press('Enter');
  await expect(page.getByTestId('viewer-file-name')).toHaveText('Family Picnic.jpg');

  // A dialog opened from the viewer's menu gives the focus back to the menu's button.
  const actions = page.getByRole('button', { name: 'Actions' });
  await tabTo(page, actions);
  await page.keyboard.press('Enter');
  await expect(page.getByRole('menuitem', { name: 'View Details' })).toBeVisible();
  await page.keyboard.press('ArrowDown');
  await expect(page.getByRole('menuitem', { name: 'View Details' })).toBeFocused();
  await page.keyboard.press('Enter');
  const details = page.getByRole('dialog', { name: 'File Details' });
  await expect(details).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(details).toHaveCount(0);
  await expect(actions).toBeFocused();

  await page.keyboard.press('Escape');
  await expect(page.getByTestId('viewer-file-name')).toHaveCount(0);
  await expect(picnic).toBeFocused();
});
