import { expect, test } from '@playwright/test';
import { appUrl, localStorageOf, signInNewAccount } from '../support/flows';

function appState(storage: Record<string, string>): { state: Record<string, unknown>; version: number } | undefined {
  return storage['app-state'] ? (JSON.parse(storage['app-state']) as { state: Record<string, unknown>; version: number }) : undefined;
}

test('sign-out clears the token set, the terms flag and every other key', async ({ page }) => {
  await signInNewAccount(page, 'Edsger', 'Dijkstra');
  const before = await localStorageOf(page);
  for (const key of ['access_token', 'expires_in', 'refresh_token', 'issued_at']) expect(before[key]).toBeTruthy();
  expect(before.tos_valid).toBe('true');
  await page.evaluate(() => localStorage.setItem('left-by-someone', 'x'));

  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Profile' }).click();
  await page.getByRole('button', { name: 'Log Out' }).click();
  const dialog = page.getByRole('dialog', { name: 'Are you sure?' });
  await expect(dialog).toContainText("If you log out, you won't be able to log in again without a");
  await dialog.getByRole('button', { name: 'Log Out' }).click();

  await expect(page).toHaveURL(/\/login$/);
  await expect(page.getByRole('heading', { name: 'Log in to your account' })).toBeVisible();
  // The store writes its defaults back 100 ms after the clear; nothing else may come back.
  await expect.poll(async () => Object.keys(await localStorageOf(page)).filter((key) => key !== 'app-state')).toEqual([]);
  const defaults = await page.evaluate(async () => {
    await new Promise((resolve) => setTimeout(resolve, 300));
    return localStorage.getItem('app-state');
  });
  if (defaults !== null) {
    const state = (JSON.parse(defaults) as { state: Record<string, unknown> }).state;
    expect(state.workspaceDrafts).toEqual({});
    expect(state.selectedVaultFiles).toEqual([]);
  }

  await page.goto(appUrl('/vault'));
  await expect(page).toHaveURL(/\/login$/);
});

test('a reload keeps the persisted fields and drops the others', async ({ page }) => {
  await signInNewAccount(page, 'Barbara', 'Liskov');
  const nav = page.getByRole('navigation', { name: 'Main' });
  // The bar starts expanded only inside the desktop shell: whichever way it starts, flip it.
  const startsExpanded = await nav.getByRole('button', { name: 'Collapse navigation' }).isVisible();
  const flipped = startsExpanded ? { label: 'Expand navigation', width: '120px' } : { label: 'Collapse navigation', width: '240px' };
  await nav.getByRole('button', { name: startsExpanded ? 'Collapse navigation' : 'Expand navigation' }).click();
  await expect(nav.getByRole('button', { name: flipped.label })).toBeVisible();

  // Planted beside the real state just before the page starts again: one field that is persisted, two
  // that never are.
  await page.addInitScript(() => {
    if (sessionStorage.getItem('planted')) return;
    sessionStorage.setItem('planted', 'yes');
    const stored = JSON.parse(localStorage.getItem('app-state') ?? '{"state":{},"version":0}') as { state: Record<string, unknown> };
    stored.state.workspaceDrafts = { 'w-1': true };
    stored.state.selectedWorkspaceId = 'w-1';
    stored.state.vaultSearchTerm = 'tax';
    localStorage.setItem('app-state', JSON.stringify(stored));
  });
  await page.reload();

  await expect(nav.getByRole('button', { name: flipped.label })).toBeVisible();
  await expect(nav).toHaveCSS('width', flipped.width);
  const restored = appState(await localStorageOf(page));
  expect(restored?.version).toBe(0);
  expect(restored?.state.navIsExpanded).toBe(!startsExpanded);
  expect(restored?.state.workspaceDrafts).toEqual({ 'w-1': true });
  expect(restored?.state).not.toHaveProperty('selectedWorkspaceId');
  expect(restored?.state).not.toHaveProperty('vaultSearchTerm');
  expect((await localStorageOf(page)).access_token).toBeTruthy();
});
