// Steps through the real screens that several tests share.
import { expect, type Page } from '@playwright/test';
import { createAccount } from './api';
import { ENV, required } from './environment';
import { freshNumber } from './numbers';
import { codesSent, nextCode } from './outbox';

export function appUrl(path: string): string {
  return `${required(ENV.appUrl)}${path}`;
}

/**
 * Signs in through "/login" and waits for the page the guard opens after it. `inPage`: the page is on
 * "/login" already and is not loaded afresh (what it kept in memory stays).
 */
export async function signInThroughScreens(page: Page, mobile: { e164: string; national: string }, inPage = false): Promise<void> {
  if (!inPage) await page.goto(appUrl('/login'));
  await page.getByPlaceholder('Mobile Number').fill(mobile.national);
  const before = codesSent(mobile.e164);
  await page.getByRole('button', { name: 'Get Code' }).click();
  const code = await nextCode(mobile.e164, before);
  await page.getByPlaceholder('Verification Code').fill(code);
  await page.getByRole('button', { name: 'Verify your number' }).click();
  await expect(page).not.toHaveURL(/\/login$/);
}

/** Accepts the terms on the terms-only screen. */
export async function acceptTerms(page: Page): Promise<void> {
  await expect(page).toHaveURL(/\/terms-of-service-agreement$/);
  await page.getByLabel('I agree with TALVO’s Terms of Use').check();
  await page.getByRole('button', { name: 'Accept' }).click();
  await expect(page).toHaveURL(/\/workspaces$/);
}

/** A new account on a fresh number, signed in through the screens with the terms accepted. */
export async function signInNewAccount(page: Page, first: string, last: string, inPage = false): Promise<{ e164: string; national: string }> {
  const mobile = freshNumber();
  await createAccount(mobile.e164, first, last);
  await signInThroughScreens(page, mobile, inPage);
  await acceptTerms(page);
  return mobile;
}

export async function localStorageOf(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
}
