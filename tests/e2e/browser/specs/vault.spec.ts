// The Files tab of the Vault against fresh local services: folders, uploads that become available by
// hub events, the threat toast, renaming, moving, searching and deleting.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Locator, type Page } from '@playwright/test';
import { signInNewAccount } from '../support/flows';
import { recordHubEvents } from '../support/hubEvents';

const photo = path.join(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/photo.png');
const MiB = 1024 * 1024;

let work: string;
test.beforeAll(() => {
  work = mkdtempSync(path.join(os.tmpdir(), 'talvo-vault-e2e-'));
});
test.afterAll(() => rmSync(work, { recursive: true, force: true }));

function fixture(name: string, contents: string | Buffer): string {
  const file = path.join(work, name);
  writeFileSync(file, contents);
  return file;
}

/** A file of `size` bytes whose every MiB differs, so a misplaced chunk would show. */
function patterned(name: string, size: number): string {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 31 + Math.floor(i / MiB) * 7) & 0xff;
  return fixture(name, bytes);
}

/** A small two-page PDF (without a cross-reference table, which readers rebuild). */
function twoPagePdf(): string {
  const page = (n: number, content: number) => `${n} 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents ${content} 0 R>>endobj\n`;
  const text = (n: number, words: string) => {
    const stream = `BT /F1 24 Tf 40 100 Td (${words}) Tj ET`;
    return `${n} 0 obj<</Length ${stream.length}>>stream\n${stream}\nendstream endobj\n`;
  };
  return ['%PDF-1.4\n', '1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n', '2 0 obj<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>endobj\n',
    page(3, 5), page(4, 6), text(5, 'Page one'), text(6, 'Page two'), 'trailer<</Root 1 0 R>>\n%%EOF\n'].join('');
}

async function openVault(page: Page): Promise<void> {
  await signInNewAccount(page, 'Grace', 'Vault');
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
  await expect(page).toHaveURL(/\/vault$/);
}

const folderRow = (page: Page, name: string): Locator =>
  page.getByTestId('vault-folder-row').filter({ has: page.getByText(name, { exact: true }) });

async function createFolder(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name: 'Create Folder' }).click();
  const form = page.getByRole('dialog', { name: 'Create Folder' });
  await form.getByPlaceholder('Enter Name').fill(name);
  await form.getByRole('button', { name: 'Create Folder' }).click();
  await expect(form).toBeHidden();
  await expect(page.getByTestId('folder-view-title')).toHaveText(name);
}

async function upload(page: Page, files: string[]): Promise<void> {
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Upload Files' }).click();
  await (await chooser).setFiles(files);
  const form = page.getByRole('dialog', { name: 'Upload Files' });
  await form.getByRole('button', { name: files.length === 1 ? 'Upload File' : `Upload ${files.length} Files` }).click();
  await expect(form).toBeHidden();
}

const row = (page: Page, name: string): Locator => page.getByTestId('vault-file-row').filter({ has: page.getByText(name, { exact: true }) });

async function openActions(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Actions' }).click();
}

test('folders and files from creation to deletion', async ({ page }) => {
  test.setTimeout(120_000);
  const hub = recordHubEvents(page);
  await openVault(page);
  await expect(page.getByText('No Folders', { exact: true })).toBeVisible();

  // Onboarding: the suggested-folders form, with a custom folder of our own.
  await page.getByRole('button', { name: 'Get Started with Vault Folders' }).click();
  const suggested = page.getByRole('dialog', { name: 'Create Folder(s)' });
  await expect(suggested.getByText('Most Common')).toBeVisible();
  const save = suggested.getByRole('button', { name: 'Save' });
  await expect(save).toBeDisabled();
  await suggested.getByPlaceholder('Type Folder Name').fill('Household');
  await suggested.getByPlaceholder('Type Folder Name').press('Enter');
  await expect(suggested.getByRole('checkbox', { name: 'Household' })).toBeChecked();
  await save.click();
  await expect(suggested).toBeHidden();
  await expect(folderRow(page, 'Household')).toBeVisible();

  // Once onboarded, the button creates one folder and opens it.
  await createFolder(page, 'Taxes');
  await page.getByText('List', { exact: true }).click();

  // Three files, one of 5.5 MiB (five chunks). Its last chunk is held until the test has seen the
  // upload in progress, so the check does not race the transfer.
  const big = patterned('statements.bin', 5.5 * MiB);
  const pdf = fixture('return.pdf', twoPagePdf());
  let releaseLastChunk = () => {};
  const lastChunkHeld = new Promise<void>((resolve) => (releaseLastChunk = resolve));
  await page.route('**/vault-files/files/*/contents/**', async (route) => {
    const query = new URL(route.request().url()).searchParams;
    if (query.get('resumableTotalChunks') === '5' && query.get('resumableChunkNumber') === '5') await lastChunkHeld;
    await route.continue();
  });
  await upload(page, [big, pdf, photo]);
  await expect(row(page, 'statements.bin').getByText('Uploading...')).toBeVisible();
  await expect(row(page, 'statements.bin').getByRole('progressbar')).toBeVisible();
  releaseLastChunk();
  await expect.poll(() => hub.named('new-vault-file-available').length, { timeout: 30_000 }).toBe(3);
  await page.unroute('**/vault-files/files/*/contents/**');
  for (const name of ['statements.bin', 'return.pdf', 'photo.png']) {
    await expect(row(page, name).getByText(/^Created: /)).toBeVisible();
  }
  await expect(folderRow(page, 'Taxes').getByLabel('Number of files')).toHaveText('3');
  // The picture has become available with a thumbnail: its row shows it.
  await expect(row(page, 'photo.png').getByRole('img', { name: 'photo.png' })).toBeVisible();

  // Contents with the EICAR test string are quarantined and the threat toast says so.
  const eicar = ['X5O!P%@AP[4\\PZX54(P^)7CC)7}$', 'EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*'].join('');
  await upload(page, [fixture('invoice.txt', eicar)]);
  await expect(page.getByText('Potential Threat Blocked by Real Time Threat Protection')).toBeVisible({ timeout: 20_000 });
  expect(hub.named('new-vault-file-quarantined')).toHaveLength(1);

  // Rename the folder from its details.
  await page.getByRole('button', { name: 'Options' }).click();
  await page.getByRole('menuitem', { name: 'View details' }).click();
  await expect(page.getByText('Number of Files')).toBeVisible();
  const nameField = page.getByLabel('Folder Name');
  const saveChanges = page.getByRole('button', { name: 'Save Changes' });
  await expect(saveChanges).toBeDisabled();
  await nameField.fill('Taxes 2026');
  await saveChanges.click();
  await expect(folderRow(page, 'Taxes 2026')).toBeVisible();
  await page.getByRole('button', { name: 'Back' }).click();

  // The PDF preview loads the document (the renderer arrives only now) and shows one page at a time.
  await row(page, 'return.pdf').click();
  await expect(page.getByTestId('viewer-file-name')).toHaveText('return.pdf');
  await page.getByRole('button', { name: 'View', exact: true }).click();
  await expect(page.getByTestId('pdf-page-number')).toHaveText('1 of 2', { timeout: 20_000 });
  await page.getByRole('button', { name: 'Next Page' }).click();
  await expect(page.getByTestId('pdf-page-number')).toHaveText('2 of 2');
  await expect(page.getByRole('button', { name: 'Next Page' })).toBeDisabled();

  // The viewer steps with the arrow keys; the picture shows its "lg" thumbnail.
  await page.keyboard.press('ArrowLeft');
  await expect(page.getByTestId('viewer-file-name')).not.toHaveText('return.pdf');
  await page.keyboard.press('ArrowRight');
  await expect(page.getByTestId('viewer-file-name')).toHaveText('return.pdf');

  // Rename a file in the viewer's details form; the extension stays.
  await openActions(page);
  await page.getByRole('menuitem', { name: 'View Details' }).click();
  const details = page.getByRole('dialog', { name: 'File Details' });
  await details.getByPlaceholder('Enter File Name').fill('return-2026');
  await details.getByPlaceholder('Enter description').fill('Filed in April');
  await details.getByRole('button', { name: 'Save Changes' }).click();
  await expect(page.getByTestId('viewer-file-name')).toHaveText('return-2026.pdf');

  // Move it to the other folder: the dialog does not offer the folder it is in.
  await openActions(page);
  await page.getByRole('menuitem', { name: 'Change Vault Folder' }).click();
  const move = page.getByRole('dialog', { name: 'Change Vault Folder' });
  await expect(move.getByRole('radio', { name: 'Taxes 2026' })).toHaveCount(0);
  await move.getByRole('radio', { name: 'Household' }).check();
  await move.getByRole('button', { name: 'Change Vault Folder' }).click();
  await expect(page.getByText('File(s) have been moved successfully.')).toBeVisible();
  await expect(page.getByTestId('viewer-file-name')).not.toHaveText('return-2026.pdf');
  await page.getByRole('button', { name: 'Close' }).click();
  await expect(row(page, 'return-2026.pdf')).toHaveCount(0);
  await expect(folderRow(page, 'Household').getByLabel('Number of files')).toHaveText('1');

  // Global search: description, folder name and file name run together.
  const search = page.getByLabel('Search the vault');
  await search.fill('april');
  await search.press('Enter');
  await expect(page.getByText('Showing Results for april')).toBeVisible();
  await expect(row(page, 'return-2026.pdf')).toBeVisible();
  // Household holds the match but its name does not: it is listed under "Files", not "Folders".
  const folderList = page.getByTestId('vault-folder-list');
  await expect(folderList.getByText('Files', { exact: true })).toBeVisible();
  await expect(folderList.getByText('Folders', { exact: true })).toHaveCount(0);
  await expect(folderRow(page, 'Household').getByLabel('Number of files')).toHaveText('1');
  await search.fill('no such thing');
  await search.press('Enter');
  await expect(page.getByText('Sorry, there are no matches for "no such thing"')).toBeVisible();
  await page.getByRole('button', { name: 'Clear Search Term' }).click();
  await expect(page.getByText('Search Results')).toBeHidden();

  // In-folder search: every word in the name or description.
  const inFolder = page.getByLabel('Search in folder');
  await inFolder.fill('statements bin');
  await inFolder.press('Enter');
  await expect(page.getByTestId('vault-file-row')).toHaveCount(1);
  await inFolder.fill('');

  // Delete a file from the viewer, then the folder with its files.
  await row(page, 'statements.bin').click();
  await openActions(page);
  await page.getByRole('menuitem', { name: 'Delete File(s)' }).click();
  await page.getByRole('dialog', { name: 'Are you sure?' }).getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByTestId('viewer-file-name')).not.toHaveText('statements.bin');
  await page.getByRole('button', { name: 'Close' }).click();
  await expect(row(page, 'statements.bin')).toHaveCount(0);

  await page.getByRole('button', { name: 'Options' }).click();
  await page.getByRole('menuitem', { name: 'Delete folder' }).click();
  await page.getByRole('dialog', { name: 'Are you sure you want to delete this folder?' }).getByRole('button', { name: 'Delete' }).click();
  await expect(folderRow(page, 'Taxes 2026')).toHaveCount(0);
  await expect(page.getByText('Select a folder on the left and its details will show up here.')).toBeVisible();

  // What the screens show is what the service holds.
  await page.reload();
  await expect(folderRow(page, 'Household')).toBeVisible();
  await expect(folderRow(page, 'Taxes 2026')).toHaveCount(0);
});
