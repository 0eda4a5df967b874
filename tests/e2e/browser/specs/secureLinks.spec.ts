// Secure links end to end: a demo account shares two vault files with a mobile number, and the
// recipient opens the copied link on the share portal in a browser of their own.
import { readFileSync } from 'node:fs';
import { expect, test, type Page } from '@playwright/test';
import { AVERY, openAs, tokenOf } from '../support/conversations';
import { callAs } from '../support/api';
import { expectAccessible } from '../support/axe';
import { ENV, required } from '../support/environment';
import { freshNumber } from '../support/numbers';
import { codesSent, nextCode, wrongCode } from '../support/outbox';

const SHARED = ['Family Picnic.jpg', 'Bouncing Ball.webm'];
const NEUTRAL_REFUSAL = 'We could not verify this number and code for this link. Check both, or ask for a new code.';

interface VaultFolder {
  name: string;
  files: { file_id: string; name: string }[];
}

/** The bytes the owner's own content link serves for a vault file. */
async function ownersCopy(fileId: string): Promise<Buffer> {
  const services = required(ENV.servicesUrl);
  const link = await fetch(`${services}/household/files/${fileId}/contents`, {
    headers: { Authorization: `Bearer ${await tokenOf(AVERY)}` },
  });
  expect(link.status).toBe(200);
  const contents = await fetch(await link.text());
  return Buffer.from(await contents.arrayBuffer());
}

async function askForCode(page: Page, national: string): Promise<void> {
  await page.getByPlaceholder('Mobile Number').fill(national);
  await page.getByRole('button', { name: 'Get Code' }).click();
  await expect(page.getByRole('heading', { name: 'Enter verification code' })).toBeVisible();
}

test('a secure link to two vault files opens for its recipient only', async ({ browser }) => {
  test.setTimeout(120_000);
  const recipient = freshNumber();
  const stranger = freshNumber();

  // The owner picks both files of the folder and creates the link for the recipient's number.
  const owner = await openAs(browser, AVERY, undefined, (context) => context.grantPermissions(['clipboard-read', 'clipboard-write']));
  const { page } = owner;
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
  await page.getByTestId('vault-folder-row').filter({ has: page.getByText('Photos & Videos', { exact: true }) }).click();
  await page.getByRole('button', { name: 'Options' }).click();
  await page.getByRole('menuitem', { name: 'Select files' }).click();
  await page.getByRole('button', { name: 'Select All' }).click();
  await expect(page.getByText('2 selected')).toBeVisible();
  await page.getByRole('button', { name: 'Actions' }).click();
  await page.getByRole('menuitem', { name: 'Create a Secure Link' }).click();

  const dialog = page.getByRole('dialog', { name: 'Create Secure Link' });
  const add = dialog.getByRole('button', { name: 'Add recipient' });
  await dialog.getByPlaceholder('Mobile Number').fill('201555');
  await expect(add).toBeDisabled();
  await dialog.getByPlaceholder('Mobile Number').fill(recipient.national);
  await add.click();
  await expect(dialog.getByText('+1 201 555 ' + recipient.national.slice(6))).toBeVisible();
  const created = page.waitForResponse((r) => r.url().endsWith('/external_files') && r.request().method() === 'POST');
  await dialog.getByRole('button', { name: 'Create Link' }).click();
  const request = (await created).request().postDataJSON() as { mobile_numbers: string[]; files: { file_id: string; user_id: string }[] };
  expect(request.mobile_numbers).toEqual([recipient.e164]);
  expect(request.files.map((f) => f.user_id)).toEqual([AVERY.userId, AVERY.userId]);
  await expect(dialog.getByText('A secure link has been created')).toBeVisible();
  await dialog.getByRole('button', { name: 'Copy Link' }).click();
  await expect(page.getByText('A secure link was copied to your clipboard')).toBeVisible();
  const link = await page.evaluate(() => navigator.clipboard.readText());
  expect(link).toBe(await dialog.getByTestId('secure-link').textContent());
  expect(link).toMatch(new RegExp(`^${required(ENV.servicesUrl)}/portal/[0-9a-f]{32}$`));
  await dialog.getByRole('button', { name: 'Done' }).click();
  await expect(dialog).toBeHidden();

  const folders = (await callAs(await tokenOf(AVERY), 'GET', '/household/files')) as VaultFolder[];
  const picture = folders.flatMap((f) => f.files).find((f) => f.name === SHARED[0]);
  expect(picture).toBeDefined();

  // The recipient, in a browser of their own: number, texted code, then both files.
  const theirs = await browser.newContext({ acceptDownloads: true });
  const portal = await theirs.newPage();
  const outside: string[] = [];
  portal.on('request', (r) => {
    if (!r.url().startsWith(required(ENV.servicesUrl))) outside.push(r.url());
  });
  await portal.goto(link);
  await expect(portal.getByRole('heading', { name: 'Open shared files' })).toBeVisible();
  await expectAccessible(portal, 'number step');
  const before = codesSent(recipient.e164);
  await askForCode(portal, recipient.national);
  await expectAccessible(portal, 'code step');
  await portal.getByPlaceholder('Verification Code').fill(await nextCode(recipient.e164, before));
  await portal.getByRole('button', { name: 'Verify' }).click();
  await expect(portal.getByRole('heading', { name: 'Shared files' })).toBeVisible();
  for (const name of SHARED) await expect(portal.getByText(name, { exact: true })).toBeVisible();
  await expect(portal.getByRole('img', { name: `Preview of ${SHARED[0]}` })).toBeVisible();
  await expect(portal.getByRole('button', { name: 'Download All' })).toBeVisible();
  await expectAccessible(portal, 'files step');

  const download = portal.waitForEvent('download');
  await portal.getByRole('link', { name: `Download ${SHARED[0]}` }).click();
  const saved = await (await download).path();
  expect(readFileSync(saved).equals(await ownersCopy(picture!.file_id))).toBe(true);
  expect((await download).suggestedFilename()).toBe(SHARED[0]);
  const all: string[] = [];
  portal.on('download', (d) => all.push(d.suggestedFilename()));
  await portal.getByRole('button', { name: 'Download All' }).click();
  await expect.poll(() => all.slice().sort()).toEqual([...SHARED].sort());
  expect(outside).toEqual([]);

  // Someone whose number is not on the link gets the neutral refusal and no text.
  const other = await browser.newContext();
  const intruder = await other.newPage();
  await intruder.goto(link);
  await askForCode(intruder, stranger.national);
  expect(codesSent(stranger.e164)).toBe(0);
  await intruder.getByPlaceholder('Verification Code').fill(wrongCode('000000'));
  await intruder.getByRole('button', { name: 'Verify' }).click();
  await expect(intruder.getByText(NEUTRAL_REFUSAL)).toBeVisible();
  await expect(intruder.getByRole('heading', { name: 'Shared files' })).toBeHidden();

  await Promise.all([owner.context.close(), theirs.close(), other.close()]);
});
