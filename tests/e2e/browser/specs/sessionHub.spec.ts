// The session across a reload and across accounts: the hub connects when a page starts with a stored
// session (no focus change needed), and a sign-out leaves nothing of one account to the next.
import { expect, test, type Locator, type Page } from '@playwright/test';
import { callAs, signInElsewhere } from '../support/api';
import { signInNewAccount } from '../support/flows';

const folderRow = (page: Page, name: string): Locator =>
  page.getByTestId('vault-folder-row').filter({ has: page.getByText(name, { exact: true }) });

async function openVault(page: Page): Promise<void> {
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
  await expect(page).toHaveURL(/\/vault$/);
}

/** Counts the hub connections of the page that have completed their handshake (the server's `{}`). */
function countHubHandshakes(page: Page): () => number {
  let count = 0;
  page.on('websocket', (socket) => {
    socket.on('framereceived', ({ payload }) => {
      if (String(payload).split('\u001e').includes('{}')) count++;
    });
  });
  return () => count;
}

/** Lets the page run what the handshake set off (the handlers are installed in an effect). */
async function settleRendering(page: Page): Promise<void> {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

test('after a reload the hub connects at once: a folder made on another device appears without any focus change', async ({ page }) => {
  const mobile = await signInNewAccount(page, 'Katherine', 'Johnson');
  const token = await signInElsewhere(mobile.e164);
  await callAs(token, 'POST', '/household/categories', { name: 'Made before' });
  await openVault(page);
  await expect(folderRow(page, 'Made before')).toBeVisible();

  const handshakes = countHubHandshakes(page);
  await page.reload();
  await expect(folderRow(page, 'Made before')).toBeVisible();
  await expect.poll(handshakes, { message: 'the reloaded page connects to the hub' }).toBeGreaterThan(0);
  await settleRendering(page);

  await callAs(token, 'POST', '/household/categories', { name: 'Made elsewhere' });
  await expect(folderRow(page, 'Made elsewhere')).toBeVisible();
});

test('after signing out, the next account sees nothing of the previous one', async ({ page }) => {
  const first = await signInNewAccount(page, 'Dorothy', 'Vaughan');
  await callAs(await signInElsewhere(first.e164), 'POST', '/household/categories', { name: 'Dorothy private' });
  await openVault(page);
  await expect(folderRow(page, 'Dorothy private')).toBeVisible();

  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Profile' }).click();
  await expect(page.getByText('Dorothy Vaughan')).toBeVisible();
  await page.getByRole('button', { name: 'Log Out' }).click();
  await page.getByRole('dialog', { name: 'Are you sure?' }).getByRole('button', { name: 'Log Out' }).click();
  await expect(page).toHaveURL(/\/login$/);

  // In the same page, so that only the sign-out can have emptied what the page holds in memory.
  await signInNewAccount(page, 'Mary', 'Winston', true);
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Profile' }).click();
  await expect(page.getByText('Mary Winston')).toBeVisible();
  await expect(page.getByText('Dorothy Vaughan')).toHaveCount(0);
  await openVault(page);
  await expect(page.getByText('No Folders', { exact: true })).toBeVisible();
  await expect(folderRow(page, 'Dorothy private')).toHaveCount(0);
});
