// A conversation's files: saving a received one into the vault, the files view's search and sort,
// sharing a vault file into a conversation, and a secure link from the conversation's viewer. The
// files arrive as the sender's vault files attached through the workspace service, so no composer
// upload is involved in the setup.
import { expect, test, type Page } from '@playwright/test';
import { callAs } from '../support/api';
import { AVERY, JORDAN, LIVE, MORGAN, bubble, directWorkspace, fullName, openAs, openConversation, tokenOf, unique, type DemoUser } from '../support/conversations';
import { freshNumber } from '../support/numbers';

interface VaultFolder {
  category_id: string;
  name: string;
  files: { file_id: string; name: string }[];
}

interface WorkspaceFileRecord {
  file_id: string;
  name: string;
  status?: { description?: string };
}

async function vaultOf(user: DemoUser): Promise<VaultFolder[]> {
  return (await callAs(await tokenOf(user), 'GET', '/household/files')) as VaultFolder[];
}

/** The ids of the named files as the demo seed made them (copies saved by a test live in other folders). */
async function vaultFileIds(user: DemoUser, names: string[]): Promise<string[]> {
  const seeded: Record<string, string> = { 'Vaccination Record.pdf': 'Medical', 'Family Picnic.jpg': 'Photos & Videos', 'Bouncing Ball.webm': 'Photos & Videos' };
  const files = (await vaultOf(user)).flatMap((folder) => folder.files.filter((f) => seeded[f.name] === folder.name));
  return names.map((name) => {
    const file = files.find((f) => f.name === name);
    if (!file) throw new Error(`${user.firstName} has no vault file ${name}`);
    return file.file_id;
  });
}

/** `sender` posts `text` with some of their vault files attached; resolves once the files are listed. */
async function postVaultFiles(sender: DemoUser, workspaceId: string, text: string, names: string[]): Promise<void> {
  const token = await tokenOf(sender);
  await callAs(token, 'POST', `/workspace/workspaces/${workspaceId}/messages`, {
    content: text,
    date_sent: new Date().toISOString(),
    vault_attachment_ids: await vaultFileIds(sender, names),
  });
  await expect
    .poll(async () => {
      const files = (await callAs(token, 'GET', `/workspace/workspaces/${workspaceId}/files`)) as WorkspaceFileRecord[];
      return names.every((name) => files.some((f) => f.name === name && f.status?.description === 'Available'));
    }, LIVE)
    .toBe(true);
}

async function openFilesView(page: Page, conversation: string): Promise<void> {
  await openConversation(page, conversation);
  await page.getByRole('button', { name: 'View Files' }).click();
  await expect(page.getByTestId('workspace-files-view')).toBeVisible();
}

test('a file received in a conversation is saved into a vault folder', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, JORDAN);
  const text = unique('The vaccination record');
  await postVaultFiles(JORDAN, workspaceId, text, ['Vaccination Record.pdf']);

  const { context, page } = await openAs(browser, AVERY);
  await openConversation(page, fullName(JORDAN));
  const message = bubble(page, text);
  await expect(message).toBeVisible(LIVE);
  await message.hover();
  await message.getByRole('button', { name: 'Message Actions' }).click();
  await page.getByRole('menuitem', { name: 'Save attachments to vault' }).click();

  const dialog = page.getByRole('dialog', { name: 'Save in Vault' });
  const save = dialog.getByRole('button', { name: 'Save in Vault' });
  await expect(save).toBeDisabled();
  await dialog.getByPlaceholder('Search').fill('ident');
  await expect(dialog.getByRole('radio')).toHaveCount(1);
  await dialog.getByRole('radio', { name: 'Identification' }).check();
  const imported = page.waitForResponse((r) => r.url().includes(`/files/from-workspace/${workspaceId}/files`) && r.request().method() === 'POST');
  await save.click();
  expect((await imported).status()).toBe(200);
  await expect(dialog).toBeHidden();
  await expect(page.getByText('Vaccination Record.pdf has been saved successfully.')).toBeVisible();

  const folder = (await vaultOf(AVERY)).find((f) => f.name === 'Identification');
  expect(folder?.files.map((f) => f.name)).toContain('Vaccination Record.pdf');

  // The toast leads to the folder it was saved into.
  await page.getByText('Vaccination Record.pdf has been saved successfully.').click();
  await expect(page).toHaveURL(/\/vault$/);
  await expect(page.getByTestId('folder-view-title')).toHaveText('Identification');
  await context.close();
});

test('the files view finds files by every word and sorts them', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, MORGAN);
  await postVaultFiles(MORGAN, workspaceId, unique('Three files'), ['Bouncing Ball.webm', 'Vaccination Record.pdf', 'Family Picnic.jpg']);

  const { context, page } = await openAs(browser, AVERY);
  await openFilesView(page, fullName(MORGAN));
  await page.getByTestId('workspace-files-view').getByText('List', { exact: true }).click();
  const rows = page.getByTestId('vault-file-row');
  await expect(rows.filter({ hasText: 'Family Picnic.jpg' }).first()).toBeVisible(LIVE);

  const search = page.getByRole('textbox', { name: 'Search files' });
  await search.fill('RECORD vaccination');
  await search.press('Enter');
  await expect(rows.first()).toContainText('Vaccination Record.pdf');
  for (const row of await rows.all()) await expect(row).toContainText('Vaccination Record.pdf');

  await search.fill('record picnic');
  await search.press('Enter');
  await expect(page.getByText('No files match the current search criteria.')).toBeVisible();
  await page.getByRole('button', { name: 'Clear Search Term' }).click();

  await page.getByRole('button', { name: /^Sort:/ }).click();
  await page.getByRole('menuitem', { name: 'Name: Z To A' }).click();
  await expect(rows.first()).toContainText('Vaccination Record.pdf');
  await page.getByRole('button', { name: /^Sort:/ }).click();
  await page.getByRole('menuitem', { name: 'Name: A To Z' }).click();
  await expect(rows.first()).toContainText('Bouncing Ball.webm');
  await expect(rows.first()).toContainText(/Created: \w{3} \d{1,2}, {2}\d{4}/);

  await page.getByRole('button', { name: 'View Messages' }).click();
  await expect(page.getByTestId('workspace-files-view')).toBeHidden();
  await context.close();
});

test('a vault file shared in TALVO goes into the chosen conversation', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, JORDAN);
  const { context, page } = await openAs(browser, AVERY);
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
  await page.getByTestId('vault-folder-row').filter({ has: page.getByText('Medical', { exact: true }) }).click();
  await page.getByTestId('vault-file-tile').filter({ hasText: 'Vaccination Record' }).click();
  await page.getByRole('button', { name: 'Actions' }).click();
  await page.getByRole('menuitem', { name: 'Share in TALVO' }).click();

  const dialog = page.getByRole('dialog', { name: 'Share in TALVO' });
  await expect(dialog.getByRole('tab', { name: 'Direct Messages' })).toHaveAttribute('aria-selected', 'true');
  const share = dialog.getByRole('button', { name: 'Share' });
  await expect(share).toBeDisabled();
  await dialog.getByRole('textbox', { name: 'Search conversations' }).fill('jordan');
  await expect(dialog.getByRole('radio')).toHaveCount(1);
  await dialog.getByRole('radio', { name: fullName(JORDAN) }).check();
  await share.click();

  await expect(page).toHaveURL(/\/workspaces$/);
  await expect(page.getByTestId('workspace-title')).toHaveText(fullName(JORDAN));

  // Sent from the composer, the file travels by its vault id and shows on the other side.
  const text = unique('Here is the record');
  const sent = page.waitForResponse((r) => r.url().endsWith(`/workspaces/${workspaceId}/messages`) && r.request().method() === 'POST');
  await page.getByPlaceholder('Type message here...').fill(text);
  await page.getByPlaceholder('Type message here...').press('Enter');
  const body = (await sent).request().postDataJSON() as { vault_attachment_ids?: string[] };
  expect(body.vault_attachment_ids).toEqual(await vaultFileIds(AVERY, ['Vaccination Record.pdf']));

  await expect
    .poll(async () => {
      const messages = (await callAs(await tokenOf(JORDAN), 'GET', `/workspace/workspaces/${workspaceId}/messages/latest?limit=20`)) as {
        messages: { content: string; attachments?: { name?: string }[] }[];
      };
      return messages.messages.find((m) => m.content === text)?.attachments?.map((a) => a.name);
    }, LIVE)
    .toEqual(['Vaccination Record.pdf']);
  await context.close();
});

test('a secure link is made from the conversation viewer for its file', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, JORDAN);
  await postVaultFiles(JORDAN, workspaceId, unique('A picture'), ['Family Picnic.jpg']);
  const recipient = freshNumber();

  const { context, page } = await openAs(browser, AVERY);
  await openFilesView(page, fullName(JORDAN));
  await page.getByTestId('workspace-files-view').getByRole('button', { name: 'Family Picnic.jpg' }).first().click();
  await expect(page.getByTestId('viewer-file-name')).toHaveText('Family Picnic.jpg');
  await page.getByRole('button', { name: 'Actions' }).click();
  // Jordan's file: saved or shared, not deleted by Avery.
  await expect(page.getByRole('menuitem', { name: 'Save in Vault' })).toBeVisible();
  await expect(page.getByRole('menuitem', { name: 'Change Vault Folder' })).toHaveCount(0);
  await expect(page.getByRole('menuitem', { name: 'Delete File(s)' })).toHaveCount(0);
  await page.getByRole('menuitem', { name: 'Create a Secure Link' }).click();

  const dialog = page.getByRole('dialog', { name: 'Create Secure Link' });
  await dialog.getByPlaceholder('Mobile Number').fill(recipient.national);
  await dialog.getByRole('button', { name: 'Add recipient' }).click();
  const created = page.waitForResponse((r) => r.url().endsWith('/external_files') && r.request().method() === 'POST');
  await dialog.getByRole('button', { name: 'Create Link' }).click();
  const request = (await created).request().postDataJSON() as { mobile_numbers: string[]; files: Record<string, string>[] };
  expect((await created).status()).toBe(200);
  expect(request.mobile_numbers).toEqual([recipient.e164]);
  expect(request.files).toHaveLength(1);
  expect(request.files[0]).toEqual({ file_id: expect.any(String) as unknown as string, workspace_id: workspaceId });
  await expect(dialog.getByText('A secure link has been created')).toBeVisible();
  await context.close();
});

test('the sender renames a file of theirs from the conversation viewer and deletes it', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, JORDAN);
  await postVaultFiles(AVERY, workspaceId, unique('A clip'), ['Bouncing Ball.webm']);
  const renamed = unique('Ball').replace(' ', '-');
  const listed = async () =>
    ((await callAs(await tokenOf(JORDAN), 'GET', `/workspace/workspaces/${workspaceId}/files`)) as WorkspaceFileRecord[]).map((f) => f.name);

  const { context, page } = await openAs(browser, AVERY);
  await openFilesView(page, fullName(JORDAN));
  await page.getByTestId('workspace-files-view').getByRole('button', { name: 'Bouncing Ball.webm' }).click();
  await expect(page.getByTestId('viewer-file-name')).toHaveText('Bouncing Ball.webm');
  await page.getByRole('button', { name: 'Actions' }).click();
  await page.getByRole('menuitem', { name: 'View Details' }).click();
  const details = page.getByRole('dialog', { name: 'File Details' });
  await details.getByRole('textbox', { name: 'File Name' }).fill(renamed);
  const saved = page.waitForResponse((r) => r.url().includes(`/workspaces/${workspaceId}/files/`) && r.request().method() === 'PUT');
  await details.getByRole('button', { name: 'Save Changes' }).click();
  expect((await saved).request().postDataJSON()).toEqual({ name: `${renamed}.webm`, description: '' });
  await expect(page.getByTestId('viewer-file-name')).toHaveText(`${renamed}.webm`);
  await expect.poll(listed, LIVE).toContain(`${renamed}.webm`);

  await page.getByRole('button', { name: 'Actions' }).click();
  await page.getByRole('menuitem', { name: 'Delete File(s)' }).click();
  await page.getByRole('dialog', { name: 'Are you sure?' }).getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByTestId('workspace-files-view').getByRole('button', { name: `${renamed}.webm` })).toHaveCount(0);
  await expect.poll(listed, LIVE).not.toContain(`${renamed}.webm`);
  await context.close();
});

const SHARED_ITEMS = [
  {
    kind: 'note',
    tab: 'Notes',
    row: 'note-row',
    action: 'Share Note',
    create: async (name: string) => {
      const note = (await callAs(await tokenOf(AVERY), 'POST', '/notes/notes', { name, content: '' })) as { note_id: string };
      return note.note_id;
    },
    field: 'note_attachment_ids',
    idOf: (attachment: Record<string, unknown>) => attachment.note_id,
  },
  {
    kind: 'password',
    tab: 'Passwords',
    row: 'password-row',
    action: 'Share Password',
    create: async (name: string) => {
      const [entry] = (await callAs(await tokenOf(AVERY), 'POST', '/passwords/passwords', [{ name, website_url: 'bank.example', user_name: 'avery' }])) as {
        password_id: string;
      }[];
      return entry.password_id;
    },
    field: 'password_attachment_ids',
    idOf: (attachment: Record<string, unknown>) => attachment.password_id,
  },
] as const;

for (const item of SHARED_ITEMS) {
  test(`a ${item.kind} shared from the vault goes into the chosen conversation`, async ({ browser }) => {
    const workspaceId = await directWorkspace(AVERY, JORDAN);
    const name = unique(`Shared ${item.kind}`);
    const id = await item.create(name);

    const { context, page } = await openAs(browser, AVERY);
    await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
    await page.getByRole('tab', { name: item.tab }).click();
    await page.getByTestId(item.row).filter({ hasText: name }).click();
    await page.getByRole('button', { name: item.action }).click();

    const dialog = page.getByRole('dialog', { name: item.action });
    await expect(dialog.getByText(name)).toBeVisible();
    await expect(dialog.getByText(/^Modified: \w{3} \d{2} \d{4}$/)).toBeVisible();
    await dialog.getByRole('radio', { name: fullName(JORDAN) }).check();
    await dialog.getByRole('button', { name: 'Share' }).click();
    await expect(page).toHaveURL(/\/workspaces$/);
    await expect(page.getByTestId('workspace-title')).toHaveText(fullName(JORDAN));

    const sent = page.waitForResponse((r) => r.url().endsWith(`/workspaces/${workspaceId}/messages`) && r.request().method() === 'POST');
    await page.getByPlaceholder('Type message here...').press('Enter');
    const body = (await sent).request().postDataJSON() as Record<string, unknown>;
    expect(body[item.field]).toEqual([id]);
    await expect
      .poll(async () => {
        const page = (await callAs(await tokenOf(JORDAN), 'GET', `/workspace/workspaces/${workspaceId}/messages/latest?limit=20`)) as {
          messages: { attachments?: Record<string, unknown>[] }[];
        };
        return page.messages.some((m) => m.attachments?.some((a) => String(item.idOf(a)) === String(id) && a.name === name));
      }, LIVE)
      .toBe(true);
    await context.close();
  });
}
