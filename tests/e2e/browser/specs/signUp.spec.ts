import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test } from '@playwright/test';
import { createAccount } from '../support/api';
import { appUrl, localStorageOf } from '../support/flows';
import { freshNumber } from '../support/numbers';
import { codesSent, nextCode } from '../support/outbox';

const photo = path.join(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/photo.png');

test('sign-up with a photo, then the terms, lands on the main tabs with the photo uploaded', async ({ page }) => {
  const mobile = freshNumber();
  await page.goto(appUrl('/signup'));
  await expect(page.getByRole('heading', { name: 'Create an account' })).toBeVisible();

  // Get Code waits for both names and a possible number.
  const getCode = page.getByRole('button', { name: 'Get Code' });
  await page.getByPlaceholder('First Name').fill('Grace');
  await page.getByPlaceholder('Mobile Number').fill(mobile.national);
  await expect(page.getByPlaceholder('Mobile Number')).toHaveValue('(201) 555-' + mobile.national.slice(-4));
  await expect(getCode).toBeDisabled();
  await page.getByPlaceholder('Last Name').fill('Hopper');
  await page.getByPlaceholder('Company').fill('  Navy  ');
  await expect(getCode).toBeEnabled();

  // The photo: chosen, cropped (the form hides meanwhile), saved into the sign-up record.
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Upload Profile Photo' }).click();
  await (await chooser).setFiles(photo);
  await expect(page.getByText("Adjust the image crop to your liking and click Save Photo when you're done.")).toBeVisible();
  await expect(page.getByPlaceholder('First Name')).toBeHidden();
  await page.getByRole('button', { name: 'Save Photo' }).click();
  await expect(page.getByRole('img', { name: 'User Profile Picture' })).toBeVisible();

  const before = codesSent(mobile.e164);
  await getCode.click();
  const code = await nextCode(mobile.e164, before);
  await expect(page.getByRole('heading', { name: 'Enter verification code' })).toBeVisible();
  const verify = page.getByRole('button', { name: 'Verify Your Number' });
  await page.getByPlaceholder('Verification Code').fill(code.slice(0, 5));
  await expect(verify).toBeDisabled();
  await page.getByPlaceholder('Verification Code').fill(code);
  await verify.click();

  // The SMS grant stored a token: "Back" is gone.
  await expect(page.getByRole('heading', { name: 'Privacy is a human right' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Back' })).toBeHidden();
  const accept = page.getByRole('button', { name: 'Accept' });
  await expect(accept).toBeDisabled();
  await page.getByLabel('I agree with TALVO’s Terms of Use').check();
  await accept.click();

  await expect(page).toHaveURL(/\/workspaces$/);
  const nav = page.getByRole('navigation', { name: 'Main' });
  for (const tab of ['Messages', 'Connections', 'Vault', 'Profile']) await expect(nav.getByRole('button', { name: tab })).toBeVisible();
  expect((await localStorageOf(page)).tos_valid).toBe('true');

  // The uploaded photo comes back from the service as the 200 × 200 crop.
  await nav.getByRole('button', { name: 'Profile' }).click();
  await expect(page.getByTestId('profile-full-name')).toHaveText('Grace Hopper');
  await expect(page.getByTestId('own-profile-details')).toContainText('Navy');
  const avatar = page.getByRole('img', { name: 'User Profile Picture' });
  await expect(avatar).toBeVisible();
  await expect.poll(() => avatar.evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight])).toEqual([200, 200]);
});

test('a photo over the size limit is refused before any request', async ({ page }) => {
  await page.goto(appUrl('/signup'));
  const uploads: string[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/photo')) uploads.push(request.url());
  });
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Upload Profile Photo' }).click();
  await (await chooser).setFiles({ name: 'huge.png', mimeType: 'image/png', buffer: Buffer.alloc(10 * 1024 * 1024 + 1) });
  await expect(page.getByText('The file size of the photo you provided exceeds 10MB. Please provide a smaller profile photo.')).toBeVisible();
  await expect(page.getByText('Save Photo')).toBeHidden();
  expect(uploads).toEqual([]);
});

test('a number that already has an account is sent to sign-in', async ({ page }) => {
  const mobile = freshNumber();
  await createAccount(mobile.e164, 'Mary', 'Jackson');
  await page.goto(appUrl('/login'));
  await page.getByRole('link', { name: 'Create Account' }).click();
  await expect(page).toHaveURL(/\/signup$/);
  await page.getByPlaceholder('First Name').fill('Mary');
  await page.getByPlaceholder('Last Name').fill('Jackson');
  await page.getByPlaceholder('Mobile Number').fill(mobile.national);
  await page.getByRole('button', { name: 'Get Code' }).click();

  const dialog = page.getByRole('dialog', { name: 'Unable to Create Account' });
  await expect(dialog).toContainText('Try logging in instead.');
  await dialog.getByRole('button', { name: 'Login' }).click();
  await expect(page).toHaveURL(/\/login$/);
  await expect(page.getByRole('heading', { name: 'Log in to your account' })).toBeVisible();
});
