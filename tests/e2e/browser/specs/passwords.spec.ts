// The Passwords tab of the Vault against fresh local services: examples, creating, revealing, copying,
// editing and deleting an entry, importing CSV and spreadsheet files, and an entry created offline
// that survives a restart and reaches the service once the network is back.
import { createDecipheriv, createHash } from 'node:crypto';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Page } from '@playwright/test';
import { callAs, signInElsewhere } from '../support/api';
import { appUrl, signInNewAccount } from '../support/flows';

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/passwords');
// client/settings/local.env's PASSWORD_PUBLIC_KEY, which the test bundle is built with.
const PASSPHRASE = 'local-only-key';

interface StoredEntry {
  password_id: string;
  name?: string;
  user_name?: string;
  website_url?: string;
  password?: string | null;
  password_notes?: string | null;
}

/** The OpenSSL salted format read independently of the client: EVP_BytesToKey(MD5), AES-256-CBC. */
function decrypt(stored: string): string {
  const bytes = Buffer.from(stored, 'base64');
  expect(bytes.subarray(0, 8).toString('latin1')).toBe('Salted__');
  const salt = bytes.subarray(8, 16);
  let block = Buffer.alloc(0);
  let derived = Buffer.alloc(0);
  while (derived.length < 48) {
    block = createHash('md5').update(Buffer.concat([block, Buffer.from(PASSPHRASE), salt])).digest();
    derived = Buffer.concat([derived, block]);
  }
  const decipher = createDecipheriv('aes-256-cbc', derived.subarray(0, 32), derived.subarray(32, 48));
  return Buffer.concat([decipher.update(bytes.subarray(16)), decipher.final()]).toString('utf8');
}

async function openPasswords(page: Page): Promise<{ e164: string }> {
  const mobile = await signInNewAccount(page, 'Ada', 'Passwords');
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
  await page.getByRole('tab', { name: 'Passwords' }).click();
  return mobile;
}

const rows = (page: Page) => page.getByTestId('password-row');
const row = (page: Page, title: string) => rows(page).filter({ has: page.getByText(title, { exact: true }) });

async function storedEntries(token: string): Promise<StoredEntry[]> {
  return (await callAs(token, 'GET', '/passwords/passwords')) as StoredEntry[];
}

async function chooseImport(page: Page, file: string): Promise<void> {
  await page.getByRole('button', { name: 'Create Password' }).click();
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Import File(s)' }).click();
  await (await chooser).setFiles(path.join(fixtures, file));
}

test('an entry from creation to deletion: examples, reveal, copy, edit', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(appUrl('/')).origin });
  const mobile = await openPasswords(page);
  await expect(page.getByText('No Passwords', { exact: true })).toBeVisible();
  await expect(page.getByPlaceholder('Search')).toBeDisabled();

  await page.getByRole('button', { name: 'Get Started with Passwords' }).click();
  await expect(rows(page).first()).toBeVisible();
  const examples = await rows(page).count();

  await page.getByRole('button', { name: 'Create Password' }).click();
  await page.getByLabel('Name', { exact: true }).fill('Zeta Bank');
  await page.getByPlaceholder('Enter URL').fill('bank.example');
  await page.getByPlaceholder('Enter Username').fill('ada@example.org');
  await page.getByPlaceholder('Enter Password').fill('pässwörd <&> 1');
  await expect(page.getByRole('button', { name: 'Generate Password' })).toBeDisabled();
  await page.getByLabel('Notes').fill('pin at the branch');
  await page.getByRole('button', { name: 'Save Password' }).click();

  await expect(page.getByTestId('password-view-title')).toHaveText('Zeta Bank');
  await expect(rows(page)).toHaveCount(examples + 1);
  await expect(row(page, 'Zeta Bank')).toHaveCount(1);
  // Shown at once; stored once the service has answered.
  await expect(row(page, 'Zeta Bank')).not.toContainText('Pending');
  const token = await signInElsewhere(mobile.e164);
  const created = (await storedEntries(token)).find((e) => e.name === 'Zeta Bank');
  expect(created).toMatchObject({ website_url: 'bank.example', user_name: 'ada@example.org', password_notes: 'pin at the branch' });
  expect(created?.password).not.toContain('pässwörd');
  expect(decrypt(created?.password ?? '')).toBe('pässwörd <&> 1');

  const value = page.getByTestId('password-value');
  await expect(value).not.toContainText('pässwörd');
  await page.getByRole('button', { name: 'Show Password' }).click();
  await expect(value).toHaveText('pässwörd <&> 1');
  await page.getByRole('button', { name: 'Copy Password' }).click();
  await expect(page.getByText('Password copied to clipboard.')).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('pässwörd <&> 1');
  await page.getByRole('button', { name: 'Copy Username' }).click();
  await expect(page.getByText('Username copied to clipboard.')).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('ada@example.org');

  // An edit with the password field emptied keeps the stored password.
  await page.getByRole('button', { name: 'Edit Details' }).click();
  await expect(page.getByText('Edit Password')).toBeVisible();
  await page.getByLabel('Username').fill('grace@example.org');
  await page.getByRole('button', { name: 'Clear Password' }).click();
  await expect(page.getByRole('button', { name: 'Generate Password' })).toBeEnabled();
  await page.getByRole('button', { name: 'Save Password' }).click();
  await expect(page.getByText('grace@example.org')).toBeVisible();
  await expect
    .poll(async () => (await storedEntries(token)).find((e) => e.password_id === created?.password_id)?.user_name)
    .toBe('grace@example.org');
  const edited = (await storedEntries(token)).find((e) => e.password_id === created?.password_id);
  expect(decrypt(edited?.password ?? '')).toBe('pässwörd <&> 1');

  await page.getByRole('button', { name: 'Edit Details' }).click();
  await page.getByRole('button', { name: 'Delete Password' }).click();
  const confirm = page.getByRole('dialog', { name: 'Are you sure?' });
  await expect(confirm).toContainText('Deleting this password is permanent and cannot be undone.');
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await expect(row(page, 'Zeta Bank')).toHaveCount(0);
  await expect(page.getByText('Select a password on the left and its details will show up here.')).toBeVisible();
  await expect.poll(async () => (await storedEntries(token)).some((e) => e.name === 'Zeta Bank')).toBe(false);

  await page.getByPlaceholder('Search').fill('no such entry');
  await page.getByPlaceholder('Search').press('Enter');
  await expect(page.getByText('No Results', { exact: true })).toBeVisible();
});

test('imports a CSV and a spreadsheet, leaving out duplicates and refusing a file without a header', async ({ page }) => {
  const mobile = await openPasswords(page);
  await page.getByRole('button', { name: 'Get Started with Passwords' }).click();
  await expect(rows(page).first()).toBeVisible();

  await chooseImport(page, 'logins.csv');
  const preview = page.getByRole('table', { name: 'Passwords to import' });
  await expect(page.getByText('Import Password(s)')).toBeVisible();
  await expect(preview.getByRole('columnheader')).toHaveText(['Website', 'Login', 'Name', 'Password', 'Notes']);
  await expect(preview.getByRole('row')).toHaveCount(5);
  // Cells are text: the markup in the fixture shows as written and adds no element.
  await expect(preview.getByText('<img src=x onerror=alert(1)>', { exact: true })).toBeVisible();
  await expect(preview.locator('img')).toHaveCount(0);
  await page.getByRole('button', { name: 'Import', exact: true }).click();
  await expect(page.getByText('Your passwords have been successfully uploaded to TALVO.')).toBeVisible();
  for (const title of ['Exported logins', 'Mail', 'Formula', 'Markup']) await expect(row(page, title)).toHaveCount(1);

  await chooseImport(page, 'logins.xlsx');
  await expect(page.getByRole('table', { name: 'Passwords to import' }).getByRole('row')).toHaveCount(3);
  await page.getByRole('button', { name: 'Import', exact: true }).click();
  await expect(page.getByText('The following passwords are duplicates and are being ignored: Mail')).toBeVisible();
  await expect(row(page, 'Bank')).toHaveCount(1);
  await expect(row(page, 'Mail')).toHaveCount(1);

  const token = await signInElsewhere(mobile.e164);
  const stored = await storedEntries(token);
  const formula = stored.find((e) => e.name === 'Formula');
  expect(formula).toMatchObject({ user_name: '=1+2', password_notes: '-3' });
  expect(decrypt(formula?.password ?? '')).toBe('@SUM(A1)');
  expect(decrypt(stored.find((e) => e.name === 'Bank')?.password ?? '')).toBe('bank-secret-2');
  expect(stored.filter((e) => e.name === 'Mail')).toHaveLength(1);

  await chooseImport(page, 'no-name-column.csv');
  await expect(page.getByText('Unable to Parse File')).toBeVisible();
  await expect(page.getByText('Validate the file is in CSV Format and has a header row')).toBeVisible();
});

test('a CSV saved as Windows-1252 shows its letters as written', async ({ page }) => {
  await openPasswords(page);
  await page.getByRole('button', { name: 'Get Started with Passwords' }).click();
  await expect(rows(page).first()).toBeVisible();

  await chooseImport(page, 'logins-windows-1252.csv');
  const preview = page.getByRole('table', { name: 'Passwords to import' });
  await expect(preview.getByRole('row').nth(1).getByRole('cell')).toHaveText(['', 'zoë@example.org', 'Café', '', 'Grüße aus Köln']);
  // The bytes 0x80-0x9F are where Windows-1252 differs from Latin-1.
  await expect(preview.getByRole('row').nth(2).getByRole('cell')).toHaveText(['', '€uro', 'Euro', '', '“quoted” – 5 €']);
});

test('an entry created offline is kept across a restart and stored once the network is back', async ({ page, context }) => {
  const mobile = await openPasswords(page);
  await page.getByRole('button', { name: 'Get Started with Passwords' }).click();
  await expect(rows(page).first()).toBeVisible();

  await context.setOffline(true);
  await page.getByRole('button', { name: 'Create Password' }).click();
  await page.getByLabel('Name', { exact: true }).fill('Offline Entry');
  await page.getByPlaceholder('Enter Password').fill('made-offline');
  await page.getByRole('button', { name: 'Save Password' }).click();
  await expect(row(page, 'Offline Entry')).toContainText('Pending');
  await expect(page.getByTestId('password-view-title')).toHaveText('Offline Entry');

  // Closed before the network returns; the next start finds the network and the kept entry.
  await page.close();
  await context.setOffline(false);
  const restarted = await context.newPage();
  await restarted.goto(appUrl('/vault'));
  await restarted.getByRole('tab', { name: 'Passwords' }).click();
  await expect(row(restarted, 'Offline Entry')).toHaveCount(1);
  await expect(row(restarted, 'Offline Entry')).not.toContainText('Pending');

  const token = await signInElsewhere(mobile.e164);
  const stored = (await storedEntries(token)).filter((e) => e.name === 'Offline Entry');
  expect(stored).toHaveLength(1);
  expect(stored[0]?.password_id).not.toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-/i);
  expect(decrypt(stored[0]?.password ?? '')).toBe('made-offline');
});
