import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Page } from '@playwright/test';
import { localStorageOf, signInNewAccount } from '../support/flows';
import { codesSent } from '../support/outbox';

const photo = path.join(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/photo.png');

async function onProfile(page: Page, first: string, last: string) {
  const mobile = await signInNewAccount(page, first, last);
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Profile' }).click();
  await expect(page.getByTestId('profile-full-name')).toHaveText(`${first} ${last}`);
  return mobile;
}

test('the profile photo changes from initials to the uploaded crop', async ({ page }) => {
  await onProfile(page, 'Katherine', 'Johnson');
  await expect(page.getByText('KJ', { exact: true })).toBeVisible();

  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Upload Profile Photo' }).click();
  await (await chooser).setFiles(photo);
  // While cropping, the name and details give way to the editor.
  await expect(page.getByTestId('profile-full-name')).toBeHidden();
  const uploaded = page.waitForResponse((r) => r.url().endsWith('/user-profiles/me/photo') && r.request().method() === 'POST');
  await page.getByRole('button', { name: 'Save Photo' }).click();
  expect((await uploaded).ok()).toBe(true);

  await expect(page.getByTestId('profile-full-name')).toBeVisible();
  const avatar = page.getByRole('img', { name: 'User Profile Picture' });
  await expect.poll(() => avatar.evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight])).toEqual([200, 200]);
  expect(await avatar.getAttribute('src')).toMatch(/^blob:/);
});

test('"Request Support" without a support conversation opens the support page in a new window', async ({ page }) => {
  // Every account has a conversation with the support account (people.spec.ts opens it): here the list
  // comes without it.
  await page.route('**/workspace/workspaces**', async (route) => {
    const response = await route.fetch();
    const body: unknown = await response.json();
    const withoutSupport = Array.isArray(body)
      ? body.filter((w: { primary_user?: { role_id?: unknown } }) => Number(w.primary_user?.role_id) !== 3)
      : body;
    await route.fulfill({ response, json: withoutSupport });
  });
  await onProfile(page, 'Margaret', 'Hamilton');
  // The support site is outside this machine: answer it here and see which address the window asked for.
  const asked: string[] = [];
  await page.context().route('https://www.example.com/**', (route) => {
    asked.push(route.request().url());
    return route.fulfill({ contentType: 'text/html', body: '<title>Contact</title>' });
  });
  const popup = page.waitForEvent('popup');
  await page.getByRole('button', { name: 'Request Support' }).click();
  await (await popup).waitForLoadState();
  expect(asked).toEqual(['https://www.example.com/talvo/contact']);
});

test('Leave TALVO: CONFIRM exactly, a comment, then the account is deleted and the user signed out', async ({ page }) => {
  const mobile = await onProfile(page, 'Hedy', 'Lamarr');
  await page.getByRole('button', { name: 'Leave TALVO' }).click();
  const confirm = page.getByRole('dialog', { name: 'Are you sure?' });
  const next = confirm.getByRole('button', { name: 'Next' });
  await confirm.getByPlaceholder('Type CONFIRM to proceed').fill('confirm');
  await expect(next).toBeDisabled();
  await confirm.getByPlaceholder('Type CONFIRM to proceed').fill('CONFIRM');
  await next.click();

  const why = page.getByRole('dialog', { name: 'May we ask why?' });
  await why.getByPlaceholder('Leave feedback here').fill('Testing the way out');
  const events: unknown[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/user-events') && request.method() === 'POST') events.push(request.postDataJSON());
  });
  const deleted = page.waitForResponse((r) => r.url().endsWith('/user-profiles/me') && r.request().method() === 'DELETE');
  await why.getByRole('button', { name: 'Delete Account' }).click();
  expect((await deleted).ok()).toBe(true);

  await expect(page).toHaveURL(/\/login$/);
  expect(events).toContainEqual(expect.objectContaining({ action: 'Account Deleted', value: 'Testing the way out' }));
  expect((await localStorageOf(page)).access_token).toBeUndefined();

  // The number is free again: sign-in texts a code to it like to any number.
  const before = codesSent(mobile.e164);
  await page.getByPlaceholder('Mobile Number').fill(mobile.national);
  await page.getByRole('button', { name: 'Get Code' }).click();
  await expect.poll(() => codesSent(mobile.e164)).toBe(before + 1);
});
