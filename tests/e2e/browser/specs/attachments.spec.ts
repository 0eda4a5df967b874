// Attachments between two people against the real services and hub: a picture and a PDF picked in
// the composer reach the other side available, the picture with its thumbnail; a shared note is
// saved into the other person's vault, and a newer copy of it overwrites the older one there.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { callAs } from '../support/api';
import { repo } from '../support/environment';
import { AVERY, JORDAN, LIVE, bubble, composer, directWorkspace, fullName, openAs, openConversation, tokenOf, unique } from '../support/conversations';

test.describe.configure({ timeout: 120000 });

const PHOTO = readFileSync(path.join(repo, 'tests/e2e/browser/fixtures/photo.png'));
// The smallest document a PDF reader accepts: one empty page.
const PDF = Buffer.from(
  '%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n' +
    '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n',
);

async function browseFiles(page: Page, files: { name: string; mimeType: string; buffer: Buffer }[]): Promise<void> {
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Attach' }).click();
  await page.getByRole('menuitem', { name: 'Browse Files' }).click();
  await (await chooser).setFiles(files);
}

const tiles = (page: Page, text: string) => bubble(page, text).getByTestId('attachment-tile');

test('a picture and a PDF picked in the composer are available on the other side, the picture with its thumbnail', async ({ browser }) => {
  const avery = await openAs(browser, AVERY);
  const jordan = await openAs(browser, JORDAN);
  await openConversation(avery.page, fullName(JORDAN));
  await openConversation(jordan.page, fullName(AVERY));

  // A batch with a blocked extension is refused whole, whatever the letter case.
  await browseFiles(avery.page, [
    { name: 'photo.png', mimeType: 'image/png', buffer: PHOTO },
    { name: 'setup.EXE', mimeType: 'application/octet-stream', buffer: Buffer.from('MZ') },
  ]);
  await expect(avery.page.getByText('Attachment type not allowed for security reasons')).toBeVisible();
  await expect(avery.page.getByTestId('queue-chip')).toHaveCount(0);

  await browseFiles(avery.page, [
    { name: 'photo.png', mimeType: 'image/png', buffer: PHOTO },
    { name: 'lease.pdf', mimeType: 'application/pdf', buffer: PDF },
  ]);
  await expect(avery.page.getByTestId('queue-chip')).toHaveCount(2);
  const text = unique('The lease and the view');
  await composer(avery.page).fill(text);
  await composer(avery.page).press('Enter');
  await expect(avery.page.getByTestId('queue-chip')).toHaveCount(0);
  // The sender sees both at once, the picture from its own bytes.
  await expect(tiles(avery.page, text)).toHaveCount(2);
  await expect(tiles(avery.page, text).first()).toHaveAttribute('data-picture', 'shown');

  // The other side shows the message once its files are processed.
  await expect(tiles(jordan.page, text)).toHaveCount(2, LIVE);
  for (const page of [jordan.page, avery.page]) {
    await expect(tiles(page, text).nth(0)).toHaveAttribute('data-status', 'Available', LIVE);
    await expect(tiles(page, text).nth(1)).toHaveAttribute('data-status', 'Available', LIVE);
  }
  const picture = tiles(jordan.page, text).filter({ has: jordan.page.getByRole('img', { name: 'photo.png' }) });
  await expect(picture).toHaveAttribute('data-picture', 'shown');
  await expect(tiles(jordan.page, text).nth(1)).toHaveAccessibleName('lease.pdf');

  // The files are stored: the service lists both, available, for the other member.
  const workspaceId = await directWorkspace(JORDAN, AVERY);
  const files = (await callAs(await tokenOf(JORDAN), 'GET', `/workspace/workspaces/${workspaceId}/files`)) as { name: string; status?: { description?: string } }[];
  for (const name of ['photo.png', 'lease.pdf']) expect(files.find((file) => file.name === name)?.status?.description).toBe('Available');
  await avery.context.close();
  await jordan.context.close();
});

test('a vault file added with "Add from Vault" reaches the other side as a conversation file of its own', async ({ browser }) => {
  const avery = await openAs(browser, AVERY);
  const jordan = await openAs(browser, JORDAN);
  await openConversation(avery.page, fullName(JORDAN));
  await openConversation(jordan.page, fullName(AVERY));

  await avery.page.getByRole('button', { name: 'Attach' }).click();
  await avery.page.getByRole('menuitem', { name: 'Add from Vault' }).click();
  const dialog = avery.page.getByRole('dialog', { name: 'Add From Vault' });
  await dialog.getByRole('textbox', { name: 'Search the vault' }).fill('picnic');
  await expect(dialog.getByRole('checkbox')).toHaveCount(1);
  await expect(dialog.getByRole('button', { name: 'Add 0 Files' })).toBeDisabled();
  await dialog.getByRole('checkbox', { name: /Family Picnic\.jpg/ }).check();
  await dialog.getByRole('button', { name: 'Add 1 Files' }).click();
  await expect(dialog).toBeHidden();
  await expect(avery.page.getByTestId('queue-chip')).toHaveCount(1);

  const text = unique('From the vault');
  await composer(avery.page).fill(text);
  await composer(avery.page).press('Enter');
  for (const page of [avery.page, jordan.page]) {
    await expect(tiles(page, text)).toHaveCount(1, LIVE);
    await expect(tiles(page, text).first()).toHaveAttribute('data-status', 'Available', LIVE);
    await expect(tiles(page, text).first()).toHaveAccessibleName('Family Picnic.jpg');
  }
  await avery.context.close();
  await jordan.context.close();
});

interface StoredNote {
  note_id: string | number;
  name?: string | null;
  content?: string | null;
}

const noteDocument = (line: string) => JSON.stringify([{ type: 'paragraph', children: [{ text: line }] }]);

async function shareNote(noteId: string | number, workspaceId: string): Promise<void> {
  await callAs(await tokenOf(AVERY), 'POST', `/workspace/workspaces/${workspaceId}/messages`, {
    content: '',
    date_sent: new Date().toISOString(),
    note_attachment_ids: [String(noteId)],
  });
}

const jordanNotes = async () => (await callAs(await tokenOf(JORDAN), 'GET', '/notes/notes')) as StoredNote[];

test('a shared note is saved into the other vault, and a newer copy overwrites the older one there', async ({ browser }) => {
  const name = unique('Gate codes');
  const workspaceId = await directWorkspace(AVERY, JORDAN);
  const note = (await callAs(await tokenOf(AVERY), 'POST', '/notes/notes', { name, content: noteDocument('Front gate 1234') })) as StoredNote;
  await shareNote(note.note_id, workspaceId);

  const jordan = await openAs(browser, JORDAN);
  await openConversation(jordan.page, fullName(AVERY));
  const cards = jordan.page.getByTestId('item-card').filter({ hasText: name });
  await expect(cards).toHaveCount(1, LIVE);
  await expect(cards.first()).toHaveAttribute('data-mark', 'save');
  await expect(cards.first()).toContainText(/Created: \w{3} \d{2}, \d{4}/);

  // Not in Jordan's vault yet: a click saves it there (under an id of Jordan's own, linked to the card).
  await cards.first().click();
  await expect(jordan.page.getByText('Note Saved to Vault')).toBeVisible();
  await expect(cards.first()).toHaveAttribute('data-mark', 'saved');
  await expect.poll(async () => (await jordanNotes()).filter((n) => n.name === name).map((n) => n.content)).toEqual([noteDocument('Front gate 1234')]);

  // Avery changes the note and shares it again: the older card is an expired copy, the newer one offers the update.
  await callAs(await tokenOf(AVERY), 'POST', '/notes/notes/sync', { note_id: note.note_id, name, content: noteDocument('Front gate 9876') });
  await shareNote(note.note_id, workspaceId);
  await expect(cards).toHaveCount(2, LIVE);
  await expect(cards.first()).toContainText('This copy is expired');
  await expect(cards.first()).toHaveAttribute('data-mark', 'none');
  const newer = cards.nth(1);
  await expect(newer).toContainText(/Updated: /);
  await expect(newer).toHaveAttribute('data-mark', 'save');

  await newer.click();
  const dialog = jordan.page.getByRole('dialog', { name: 'Update Note' });
  await expect(dialog.getByText('You already have an older version of this note saved.', { exact: false })).toBeVisible();
  await dialog.getByRole('button', { name: 'Overwrite Contents' }).click();
  await expect(dialog).toBeHidden();
  await expect(newer).toHaveAttribute('data-mark', 'saved');
  await expect
    .poll(async () => (await jordanNotes()).filter((n) => n.name === name).map((n) => n.content))
    .toEqual([noteDocument('Front gate 9876')]);
  await jordan.context.close();
});
