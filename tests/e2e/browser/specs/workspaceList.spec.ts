// The conversation list against the real services: recency and unread marks after a new message,
// the local search and its sections, creating and renaming a group, hiding a direct conversation.
import { expect, test } from '@playwright/test';
import { AVERY, JORDAN, MORGAN, conversationRow, directWorkspace, fullName, hideAs, openAs, sendAs } from '../support/conversations';

const LIVE = { timeout: 20000 };
const unique = (text: string): string => `${text}${Math.random().toString(36).slice(2, 8)}`;

test.describe.configure({ timeout: 120000 });

test('a new message moves its conversation to the top with an unread mark; the search finds it', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, MORGAN);
  const word = unique('zebra');
  const { context, page } = await openAs(browser, AVERY);
  await expect(conversationRow(page, fullName(MORGAN))).toBeVisible();

  await sendAs(MORGAN, workspaceId, `The paperwork for ${word} is signed and filed`);
  const rows = page.getByTestId('workspace-row');
  await expect(rows.first()).toContainText(fullName(MORGAN), LIVE);
  // The second line: the first 25 characters and "...".
  await expect(rows.first()).toContainText(`The paperwork for ${word.slice(0, 7)}...`);
  await expect(rows.first().getByRole('status', { name: 'New activity' })).toBeVisible();
  await expect(page.getByRole('tab', { name: /Direct Messages/ })).toContainText(/\d/);

  // The conversation open when the search starts is put aside, and back when it closes.
  await conversationRow(page, fullName(JORDAN)).click();
  await expect(page.getByTestId('workspace-title')).toHaveText(fullName(JORDAN));

  // One character does nothing; a word searches and shows only the sections that have hits.
  const box = page.getByRole('textbox', { name: 'Search conversations' });
  await box.fill('z');
  await box.press('Enter');
  await expect(conversationRow(page, fullName(MORGAN))).toBeVisible();
  await expect(page.getByTestId('search-hit')).toHaveCount(0);
  await expect(page.getByTestId('workspace-title')).toHaveText(fullName(JORDAN));
  await box.fill(word);
  await box.press('Enter');
  const hit = page.getByTestId('search-hit').filter({ hasText: word });
  await expect(hit).toHaveCount(1);
  await expect(hit).toContainText(new RegExp(`Morgan (in|to) ${fullName(MORGAN)}`));
  await expect(page.getByText('Files', { exact: true })).toHaveCount(0);
  await expect(page.getByText('Name', { exact: true })).toHaveCount(0);
  await expect(page.getByText('Select one of the search results to view its contents.')).toBeVisible();

  await hit.click();
  await expect(page.getByTestId('workspace-title')).toHaveText(fullName(MORGAN));

  // Closing the search shows the list again and reopens the conversation put aside.
  await page.getByRole('button', { name: 'Clear Search Term' }).click();
  await expect(page.getByTestId('search-hit')).toHaveCount(0);
  await expect(conversationRow(page, fullName(MORGAN))).toBeVisible();
  await expect(page.getByTestId('workspace-title')).toHaveText(fullName(JORDAN));
  await context.close();
});

test('a new group opens at once; its owner renames it and the name stays after a reload', async ({ browser }) => {
  const { context, page } = await openAs(browser, AVERY);
  await page.getByRole('tab', { name: /Groups/ }).click();
  await expect(conversationRow(page, 'Family Office Planning')).toBeVisible();

  const name = unique('Trip ');
  await page.getByRole('button', { name: 'Create Group' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create Group' });
  await dialog.getByPlaceholder('Enter group name').fill(`  ${name} `);
  await dialog.getByRole('button', { name: 'Create' }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByTestId('workspace-title')).toHaveText(name);
  await expect(conversationRow(page, name)).toContainText('No messages have been sent');

  await page.getByRole('button', { name: 'View details' }).click();
  const details = page.getByTestId('workspace-details');
  await details.getByRole('button', { name: 'Edit Workspace Name' }).click();
  const renamed = unique('Lake ');
  await expect(details.getByRole('button', { name: 'Save' })).toBeDisabled();
  await details.getByRole('textbox', { name: 'Workspace name' }).fill(renamed);
  await details.getByRole('button', { name: 'Save' }).click();
  await expect(details.getByTestId('details-name')).toHaveText(renamed);
  await expect(conversationRow(page, renamed)).toBeVisible();

  await page.reload();
  await page.getByRole('tab', { name: /Groups/ }).click();
  await expect(conversationRow(page, renamed)).toBeVisible();
  await expect(conversationRow(page, name)).toHaveCount(0);
  await context.close();
});

// An orange 8 × 8 PNG.
const PICTURE = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEklEQVR4nGP438CAFWEXHbQSAKmzX8FBxi1QAAAAAElFTkSuQmCC', 'base64');

test('the owner gives a group a cropped picture and removes it again', async ({ browser }) => {
  const { context, page } = await openAs(browser, AVERY);
  await page.getByRole('tab', { name: /Groups/ }).click();
  const name = unique('Photo ');
  await page.getByRole('button', { name: 'Create Group' }).click();
  await page.getByPlaceholder('Enter group name').fill(name);
  await page.getByRole('button', { name: 'Create', exact: true }).click();
  await page.getByRole('button', { name: 'View details' }).click();
  const row = conversationRow(page, name);
  await expect(row.getByRole('img', { name: 'Workspace Picture' })).toHaveCount(0);

  await page.getByRole('button', { name: 'Upload Profile Photo' }).click();
  const dialog = page.getByRole('dialog', { name: 'Change Photo' });
  const chooser = page.waitForEvent('filechooser');
  await dialog.getByRole('button', { name: 'Browse' }).click();
  await (await chooser).setFiles({ name: 'picture.png', mimeType: 'image/png', buffer: PICTURE });
  await expect(dialog.getByRole('img', { name: 'Profile photo to crop' })).toBeVisible();
  await dialog.getByRole('button', { name: 'Set' }).click();
  await expect(dialog).toBeHidden();
  await expect(row.getByRole('img', { name: 'Workspace Picture' })).toBeVisible(LIVE);

  await page.getByRole('button', { name: 'Upload Profile Photo' }).click();
  await dialog.getByRole('button', { name: 'Remove Avatar' }).click();
  await dialog.getByRole('button', { name: 'Set' }).click();
  await expect(row.getByRole('img', { name: 'Workspace Picture' })).toHaveCount(0);
  await page.reload();
  await page.getByRole('tab', { name: /Groups/ }).click();
  await expect(conversationRow(page, name)).toBeVisible();
  await expect(conversationRow(page, name).getByRole('img', { name: 'Workspace Picture' })).toHaveCount(0);
  await context.close();
});

test('hiding a direct conversation closes it and takes it off the list', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, MORGAN);
  const { context, page } = await openAs(browser, AVERY);
  try {
    await conversationRow(page, fullName(MORGAN)).click();
    await page.getByRole('button', { name: 'View details' }).click();
    await page.getByRole('button', { name: 'Hide conversation' }).click();
    await expect(page.getByTestId('workspace-details')).toHaveCount(0);
    await expect(conversationRow(page, fullName(MORGAN))).toHaveCount(0);
    await page.reload();
    await expect(page.getByTestId('workspace-row').first()).toBeVisible();
    await expect(conversationRow(page, fullName(MORGAN))).toHaveCount(0);
  } finally {
    await hideAs(AVERY, workspaceId, false);
    await context.close();
  }
});
