// The Notes tab of the Vault against fresh local services: a note written with a list, a to-do and a
// web address is stored as the document the editor shows; a note made offline survives a reload
// before the network returns and is then stored under the service's id.
import { expect, test, type Page } from '@playwright/test';
import { callAs, signInElsewhere } from '../support/api';
import { signInNewAccount } from '../support/flows';

interface StoredNote {
  note_id: string | number;
  name: string | null;
  content: string | null;
}

async function openNotes(page: Page): Promise<void> {
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
  await expect(page).toHaveURL(/\/vault$/);
  await page.getByRole('tab', { name: 'Notes' }).click();
}

async function storedNotes(mobile: string): Promise<StoredNote[]> {
  return (await callAs(await signInElsewhere(mobile), 'GET', '/notes/notes')) as StoredNote[];
}

const noteRow = (page: Page, title: string) => page.getByTestId('note-row').filter({ hasText: title });

/** The next save whose document holds `text`. */
function saveHolding(page: Page, text: string) {
  return page.waitForResponse((response) => {
    if (!response.url().endsWith('/notes/notes/sync') || response.request().method() !== 'POST') return false;
    const body = response.request().postDataJSON() as { content?: string } | null;
    return typeof body?.content === 'string' && body.content.includes(text);
  });
}

test('a note with a list, a to-do and a web address is saved as shown', async ({ page }) => {
  const mobile = await signInNewAccount(page, 'Nora', 'Notes');
  await openNotes(page);
  await expect(page.getByText('No Notes', { exact: true })).toBeVisible();
  await expect(page.getByRole('textbox', { name: 'Search notes' })).toBeDisabled();

  await page.getByRole('button', { name: 'Get Started with Notes' }).click();
  await expect(page.getByTestId('note-row').first()).toBeVisible();
  await page.getByRole('button', { name: 'Create Note' }).click();
  const editor = page.getByTestId('note-editor');
  await expect(editor.getByPlaceholder('Title')).toHaveValue('');

  await editor.getByPlaceholder('Title').fill('Groceries');
  const body = editor.getByTestId('note-body');
  await body.click();
  await editor.getByRole('button', { name: 'Bulleted List' }).click();
  await page.keyboard.type('Eggs');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Bread');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Backspace');
  await editor.getByRole('button', { name: 'To Do' }).click();
  await page.keyboard.type('Call Ann');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Pay rent');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('ControlOrMeta+b');
  await page.keyboard.type('see');
  await page.keyboard.press('ControlOrMeta+b');
  const saved = saveHolding(page, 'www.example.com/shop');
  await page.keyboard.type(' www.example.com/shop');
  await saved;

  await expect(editor.getByRole('link', { name: 'www.example.com/shop' })).toHaveAttribute('href', 'https://www.example.com/shop');
  await editor.getByTestId('note-todo').first().getByRole('checkbox').check();
  await saveHolding(page, '"checked":true');

  const expected = [
    { type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: 'Eggs' }] }, { type: 'list-item', children: [{ text: 'Bread' }] }] },
    { type: 'check-list-item', checked: true, children: [{ text: 'Call Ann' }] },
    { type: 'check-list-item', checked: false, children: [{ text: 'Pay rent' }] },
    { type: 'paragraph', children: [{ text: 'see', bold: true }, { text: ' www.example.com/shop' }] },
  ];
  const stored = (await storedNotes(mobile.e164)).find((note) => note.name === 'Groceries');
  expect(JSON.parse(stored?.content ?? 'null')).toEqual(expected);

  await page.reload();
  await page.getByRole('tab', { name: 'Notes' }).click();
  await expect(noteRow(page, 'Groceries')).toContainText('Eggs');
  await noteRow(page, 'Groceries').click();
  await expect(editor.getByPlaceholder('Title')).toHaveValue('Groceries');
  await expect(editor.locator('li')).toHaveText(['Eggs', 'Bread']);
  await expect(editor.getByTestId('note-todo').getByRole('checkbox')).toHaveCount(2);
  await expect(editor.getByTestId('note-todo').first().getByRole('checkbox')).toBeChecked();
  await expect(editor.getByTestId('note-body').locator('strong')).toHaveText('see');
  await expect(editor.getByRole('link', { name: 'www.example.com/shop' })).toBeVisible();

  // Searching shows the note under Content with the term highlighted in place of the links.
  const search = page.getByRole('textbox', { name: 'Search notes' });
  await search.fill('example');
  await search.press('Enter');
  await expect(page.getByRole('heading', { name: 'Content' })).toBeVisible();
  // The note text cut at every ".", each piece started with a capital.
  await expect(noteRow(page, 'Groceries')).toContainText('Eggs,bread call ann pay rent see www. Example. Com/shop');
  await expect(noteRow(page, 'Groceries').locator('mark')).toHaveText('Example');
});

test('a note made offline survives a reload and is stored under the service id once online', async ({ page, context }) => {
  const mobile = await signInNewAccount(page, 'Otto', 'Offline');
  await openNotes(page);
  await page.getByRole('button', { name: 'Get Started with Notes' }).click();
  await expect(page.getByRole('button', { name: 'Create Note' })).toBeVisible();

  await context.setOffline(true);
  await page.getByRole('button', { name: 'Create Note' }).click();
  const editor = page.getByTestId('note-editor');
  await editor.getByPlaceholder('Title').fill('Offline idea');
  await editor.getByTestId('note-body').click();
  await page.keyboard.type('Written offline');
  await expect(noteRow(page, 'Offline idea')).toContainText('Written offline');
  const pendingKept = () => page.evaluate(() => Object.entries(localStorage).filter(([key]) => key.startsWith('pending-notes:')).map(([, value]) => value).join());
  await expect.poll(pendingKept).toContain('Written offline');

  // The notes service stays out of reach across the reload, so nothing can confirm the note before it.
  await page.route('**/notes/notes**', (route) => route.abort());
  await context.setOffline(false);
  await page.reload();
  await page.getByRole('tab', { name: 'Notes' }).click();
  await expect(noteRow(page, 'Offline idea')).toContainText('Written offline');
  expect((await storedNotes(mobile.e164)).some((note) => note.name === 'Offline idea')).toBe(false);

  await page.unroute('**/notes/notes**');
  const sent = saveHolding(page, 'Written offline');
  await context.setOffline(true);
  await context.setOffline(false);
  const answer = (await (await sent).json()) as StoredNote;
  expect(String(answer.note_id)).not.toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4/);

  const stored = (await storedNotes(mobile.e164)).filter((note) => note.name === 'Offline idea');
  expect(stored.map((note) => String(note.note_id))).toEqual([String(answer.note_id)]);
  await expect.poll(pendingKept).toBe('');
  await noteRow(page, 'Offline idea').click();
  await expect(editor.getByTestId('note-body')).toHaveText('Written offline');
});

test('plain-HTTP links ask first, marks pressed away from the body apply in it, markup stays text', async ({ page }) => {
  await signInNewAccount(page, 'Lena', 'Links');
  await openNotes(page);
  await page.getByRole('button', { name: 'Get Started with Notes' }).click();
  await page.getByRole('button', { name: 'Create Note' }).click();
  const editor = page.getByTestId('note-editor');
  const title = '<img src=x onerror="window.injected=1">';
  await editor.getByPlaceholder('Title').fill(title);

  // Bold pressed while the title has the focus waits for the body.
  await editor.getByRole('button', { name: 'Bold' }).click();
  await editor.getByTestId('note-body').click();
  const saved = saveHolding(page, 'http://plain.example');
  await page.keyboard.type('Loud');
  await page.keyboard.press('ControlOrMeta+b');
  await page.keyboard.type(' go http://plain.example');
  await saved;
  await expect(editor.getByTestId('note-body').locator('strong')).toHaveText('Loud');
  await expect(noteRow(page, title)).toBeVisible();
  expect(await page.evaluate(() => (window as { injected?: number }).injected)).toBeUndefined();

  const link = editor.getByRole('link', { name: 'http://plain.example' });
  const asked: string[] = [];
  page.once('dialog', (dialog) => {
    asked.push(dialog.message());
    void dialog.dismiss();
  });
  let opened = false;
  page.on('popup', () => (opened = true));
  await link.click();
  await expect.poll(() => asked).toEqual(['Visiting this website may not be safe, are you sure you want to proceed?']);
  expect(opened).toBe(false);

  // Confirmed, the address opens in a window of its own.
  await page.context().route('http://plain.example/**', (route) => route.fulfill({ contentType: 'text/plain', body: 'plain' }));
  const popup = page.waitForEvent('popup');
  page.once('dialog', (dialog) => void dialog.accept());
  await link.click();
  await (await popup).waitForURL('http://plain.example/');
});
