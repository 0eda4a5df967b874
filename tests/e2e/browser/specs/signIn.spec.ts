import { expect, test } from '@playwright/test';
import { createAccount } from '../support/api';
import { acceptTerms, appUrl } from '../support/flows';
import { freshNumber } from '../support/numbers';
import { codesSent, nextCode, wrongCode } from '../support/outbox';

test('sign-in with a wrong code, then the right one; terms still to accept lead through the terms screen', async ({ page }) => {
  const mobile = freshNumber();
  await createAccount(mobile.e164, 'Ada', 'Lovelace');

  await page.goto(appUrl('/login'));
  await expect(page.getByRole('heading', { name: 'Log in to your account' })).toBeVisible();
  const getCode = page.getByRole('button', { name: 'Get Code' });
  await expect(getCode).toBeDisabled();
  await page.getByPlaceholder('Mobile Number').fill(mobile.national.slice(0, 5));
  await expect(getCode).toBeDisabled();
  await page.getByPlaceholder('Mobile Number').fill(mobile.national);
  const before = codesSent(mobile.e164);
  await page.getByPlaceholder('Mobile Number').press('Enter');
  const code = await nextCode(mobile.e164, before);

  await expect(page.getByText('Enter the 6-digit verification code we just texted to your mobile number,')).toBeVisible();
  const field = page.getByPlaceholder('Verification Code');
  const verify = page.getByRole('button', { name: 'Verify your number' });
  await field.fill('12345a');
  await expect(verify).toBeDisabled();
  await field.fill(wrongCode(code));
  await verify.click();
  await expect(page.getByText('Incorrect verification code. Please try again.')).toBeVisible();
  await expect(field).toHaveValue('');

  await field.fill(code);
  await verify.click();
  // The account was made without accepting the terms: the guard sends it to the terms-only flow.
  await acceptTerms(page);
  await expect(page.getByRole('navigation', { name: 'Main' })).toBeVisible();
});

test('used-up attempts lock "Verify your number" until "Resend Code"', async ({ page }) => {
  const mobile = freshNumber();
  await createAccount(mobile.e164, 'Alan', 'Turing');
  await page.goto(appUrl('/login'));
  await page.getByPlaceholder('Mobile Number').fill(mobile.national);
  let before = codesSent(mobile.e164);
  await page.getByRole('button', { name: 'Get Code' }).click();
  const code = await nextCode(mobile.e164, before);

  const field = page.getByPlaceholder('Verification Code');
  const verify = page.getByRole('button', { name: 'Verify your number' });
  const maxAttempts = page.getByText('You have reached your max attempts to confirm the code. Please click the Resend Code button below to send a new code.');
  for (let attempt = 0; attempt < 10 && !(await maxAttempts.isVisible()); attempt += 1) {
    await field.fill(wrongCode(code));
    await verify.click();
    await expect(page.getByText(/Incorrect verification code|You have reached your max attempts/)).toBeVisible();
  }
  await expect(maxAttempts).toBeVisible();
  await field.fill(code);
  await expect(verify).toBeDisabled();

  before = codesSent(mobile.e164);
  await page.getByRole('button', { name: 'Resend Code' }).click();
  const fresh = await nextCode(mobile.e164, before);
  await expect(maxAttempts).toBeHidden();
  await field.fill(fresh);
  await verify.click();
  await expect(page).toHaveURL(/\/terms-of-service-agreement$/);
});

test('too many code requests show the "Account Locked" toast', async ({ page }) => {
  const mobile = freshNumber();
  await page.goto(appUrl('/login'));
  await page.getByPlaceholder('Mobile Number').fill(mobile.national);
  await page.getByRole('button', { name: 'Get Code' }).click();
  await expect(page.getByRole('heading', { name: 'Enter verification code' })).toBeVisible();

  const locked = page.getByText('Attempt limit exceeded. Account has been locked. Please try again in 5 minutes.');
  const resend = page.getByRole('button', { name: 'Resend Code' });
  for (let attempt = 0; attempt < 15 && !(await locked.isVisible()); attempt += 1) {
    const answered = page.waitForResponse((response) => response.url().includes('/mobile-verification-code/'));
    await resend.click();
    await answered;
  }
  await expect(locked).toBeVisible();
  await expect(page.getByText('Account Locked', { exact: true })).toBeVisible();
});

test('a number of another country, its country chosen in the picker, gets the code', async ({ page }) => {
  // A UK mobile number of this run's own: 07400 20xxxx.
  const line = freshNumber().national.slice(-4);
  const e164 = `+44740020${line}`;
  await page.goto(appUrl('/login'));
  await page.getByRole('button', { name: 'Country: United States +1' }).click();
  await page.getByPlaceholder('Search Countries').fill('united king');
  await page.getByRole('option', { name: 'United Kingdom +44' }).click();
  await expect(page.getByRole('button', { name: 'Country: United Kingdom +44' })).toBeVisible();
  // The number takes the focus once the country is chosen.
  await expect(page.getByPlaceholder('Mobile Number')).toBeFocused();
  await page.keyboard.type(`0740020${line}`);
  await expect(page.getByPlaceholder('Mobile Number')).toHaveValue(`07400 20${line}`);
  const before = codesSent(e164);
  await page.getByRole('button', { name: 'Get Code' }).click();
  await nextCode(e164, before);
  await expect(page.getByRole('heading', { name: 'Enter verification code' })).toBeVisible();
});
