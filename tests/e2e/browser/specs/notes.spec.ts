// The Notes tab of the Vault against fresh local services: a note written with a list, a to-do and a
// web address is stored as the document the editor shows; a note made offline survives a reload
// before the network returns and is then stored under the service's id; the same note open in two
// windows follows the other window's saves unless it has a change of its own on the way.
import { expect, test, type Page, type Route } from '@playwright/test';
import { callAs, signInElsewhere } from '../support/api';
import { appUrl, signInNewAccount } from '../support/flows';
import { journal } from '../support/outboxJournal';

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
  const pendingKept = async () => JSON.stringify(await journal(page)).replace(/^\[\]$/, '');
  await expect.poll(pendingKept).toContain('Written offline');

  // The notes service stays out of reach across the reload, so nothing can confirm the note before it.
  await page.route('**/notes/notes**', (route) => route.abort());
  await context.setOffline(false);
  await page.reload();
  await page.getByRole('tab', { name: 'Notes' }).click();
  await expect(noteRow(page, 'Offline idea')).toContainText('Written offline');
  expect((await storedNotes(mobile.e164)).some((note) => note.name === 'Offline idea')).toBe(false);

  const sent = saveHolding(page, 'Written offline');
  await page.unroute('**/notes/notes**');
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

test('a note stored in a shape the editor does not have opens as plain text with the notice', async ({ page }) => {
  const mobile = await signInNewAccount(page, 'Bea', 'Broken');
  const content = JSON.stringify([{ type: 'paragraph', children: [] }, { type: 'paragraph', children: [{ text: 5 }] }]);
  await callAs(await signInElsewhere(mobile.e164), 'POST', '/notes/notes', { name: 'Odd shape', content });
  await openNotes(page);
  await noteRow(page, 'Odd shape').click();
  const editor = page.getByTestId('note-editor');
  await expect(editor.getByText('could not be read as a formatted note', { exact: false })).toBeVisible();
  await expect(editor.getByTestId('note-body')).toHaveText(content);
  await expect(page.getByText('Oops! Something went wrong.')).toHaveCount(0);
});

test('the same note in two windows: each follows the other, except over a change of its own on the way', async ({ page, context }) => {
  const mobile = await signInNewAccount(page, 'Wanda', 'Windows');
  await openNotes(page);
  await page.getByRole('button', { name: 'Get Started with Notes' }).click();
  await expect(page.getByTestId('note-row').first()).toBeVisible();
  await page.getByRole('button', { name: 'Create Note' }).click();
  const first = page.getByTestId('note-editor');
  await first.getByPlaceholder('Title').fill('Shared');
  await first.getByTestId('note-body').click();
  const written = saveHolding(page, 'Begun');
  await page.keyboard.type('Begun');
  await written;

  const second = await context.newPage();
  await second.goto(appUrl('/vault'));
  await second.getByRole('tab', { name: 'Notes' }).click();
  await noteRow(second, 'Shared').click();
  const other = second.getByTestId('note-editor');
  await expect(other.getByTestId('note-body')).toHaveText('Begun');

  // With nothing unsaved, the second window follows the first one's body and title.
  const more = saveHolding(page, 'Begun here');
  await page.keyboard.type(' here');
  await more;
  await expect(other.getByTestId('note-body')).toHaveText('Begun here');
  await first.getByPlaceholder('Title').fill('Shared plan');
  await first.getByTestId('note-body').click();
  await expect(other.getByPlaceholder('Title')).toHaveValue('Shared plan');
  await expect(noteRow(second, 'Shared plan')).toContainText('Begun here');

  // The first window's next change is held on its way; the second window's save meanwhile does not move it.
  const held: Route[] = [];
  await page.route('**/notes/notes/sync', (route) => void held.push(route));
  await page.keyboard.press('End');
  await page.keyboard.type(', first');
  await expect.poll(() => held.length).toBe(1);
  await other.getByTestId('note-body').click();
  await second.keyboard.press('End');
  const secondSaved = saveHolding(second, ', second');
  await second.keyboard.type(', second');
  await secondSaved;
  // A note made elsewhere afterwards: once the first window lists it, it has had the second's save too.
  const token = await signInElsewhere(mobile.e164);
  await callAs(token, 'POST', '/notes/notes', { name: 'Made later' });
  await expect(noteRow(page, 'Made later')).toBeVisible();
  await expect(first.getByTestId('note-body')).toHaveText('Begun here, first');
  await expect(noteRow(page, 'Shared plan')).toContainText('Begun here, first');

  // Let through, the first window's save is the last: both windows and the service end with it.
  for (const route of held) await route.continue();
  await page.unroute('**/notes/notes/sync');
  await expect(other.getByTestId('note-body')).toHaveText('Begun here, first');
  await expect(first.getByTestId('note-body')).toHaveText('Begun here, first');
  const stored = ((await callAs(token, 'GET', '/notes/notes')) as StoredNote[]).find((note) => note.name === 'Shared plan');
  expect(JSON.parse(stored?.content ?? 'null')).toEqual([{ type: 'paragraph', children: [{ text: 'Begun here, first' }] }]);
});
