// Every dialog outside the Vault, opened by the keyboard and closed with Escape, gives the focus back
// to the element that opened it, so a keyboard user carries on where they were: the people dialogs,
// the group dialogs of the conversation list and the details panel, a dialog over a dialog, a dialog
// opened from a menu (the focus goes to the menu's button), sharing a password, the upload form that a chosen file opens, the profile's Log Out and Leave TALVO (from either
// of its two steps), and the profile photo editor.
import { fileURLToPath } from 'node:url';
import { expect, test, type Locator, type Page } from '@playwright/test';
import { callAs } from '../support/api';
import { conversationRow, unique } from '../support/conversations';
import { freshNumber } from '../support/numbers';
import {
  addToGroupAtServices,
  connectAtServices,
  connectionRow,
  groupAtServices,
  nameOf,
  openPeople,
  personAtServices,
  signedInPerson,
  tokenOfNumber,
} from '../support/people';

const photo = fileURLToPath(new URL('../fixtures/photo.png', import.meta.url));

interface DialogCase {
  name: string;
  /** Brings the screen where the opener is, and returns the opener. */
  reach: (page: Page) => Promise<Locator>;
  /** The dialog's accessible name. */
  dialog: string;
  /** The opener asks for a file first: this one is chosen. */
  choose?: string;
  /** The opener is a menu's button: this entry of the menu, reached by the arrow keys, opens the dialog. */
  through?: string;
  /** Steps inside the open dialog before Escape (another step of the same dialog). */
  within?: (page: Page) => Promise<void>;
  /** The dialog that shows after `within`, closed by Escape; the first one when absent. */
  closes?: string;
}

const nav = (page: Page, entry: string) => page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: entry, exact: true });

async function openDetails(page: Page, group: string): Promise<void> {
  if (await page.getByTestId('workspace-details').isVisible()) await page.getByRole('button', { name: 'Back' }).click();
  await nav(page, 'Messages').click();
  await page.getByRole('tab', { name: /Groups/ }).click();
  const row = conversationRow(page, group);
  // A second click on the open row would close it.
  if ((await page.getByTestId('workspace-title').textContent().catch(() => null)) !== group) await row.click();
  await expect(page.getByTestId('workspace-title')).toHaveText(group);
  await page.getByRole('button', { name: 'View details' }).click();
  await expect(page.getByTestId('workspace-details')).toBeVisible();
}

/** Focuses the opener, presses Enter on it, closes what opens with Escape: the opener has the focus again. */
async function openAndEscape(page: Page, opener: Locator, { dialog, choose, through, within, closes = dialog }: DialogCase): Promise<void> {
  await opener.focus();
  await expect(opener).toBeFocused();
  const chooser = choose === undefined ? undefined : page.waitForEvent('filechooser');
  await page.keyboard.press('Enter');
  if (through !== undefined) {
    const entry = page.getByRole('menuitem', { name: through });
    await expect(entry).toBeVisible();
    for (let press = 0; press < 5 && !(await entry.evaluate((e) => e === document.activeElement)); press++) await page.keyboard.press('ArrowDown');
    await expect(entry).toBeFocused();
    await page.keyboard.press('Enter');
  }
  if (chooser && choose !== undefined) await (await chooser).setFiles(choose);
  await expect(page.getByRole('dialog', { name: dialog })).toBeVisible();
  await within?.(page);
  await expect(page.getByRole('dialog', { name: closes })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog', { name: closes })).toHaveCount(0);
  await expect(opener, 'the focus is back on the opener').toBeFocused();
}

test('each dialog closed with Escape gives the focus back to what opened it', async ({ browser }) => {
  test.setTimeout(240_000);
  const ada = await signedInPerson(browser, 'Ada', 'Focus');
  const bo = await personAtServices('Bo', 'Focus');
  const cy = await personAtServices('Cy', 'Focus');
  await connectAtServices(ada, bo);
  await connectAtServices(bo, cy);
  // An invitation of Ada's that waits for an answer.
  await callAs(await tokenOfNumber(ada.mobile.e164), 'POST', '/mgmt/v2/invitations/mobile-number', {
    mobile_number: freshNumber().e164,
    first_name: 'Dee',
    last_name: 'Waiting',
  });
  // Ada owns one group, where Bo asks for Cy to join; she is a member of Bo's.
  const own = unique('Ada’s group');
  const workspaceId = await groupAtServices(ada, own, [bo]);
  await addToGroupAtServices(bo, workspaceId, [cy]);
  const others = unique('Bo’s group');
  await groupAtServices(bo, others, [ada]);
  const { page } = ada;

  const cases: DialogCase[] = [
    {
      name: 'Invite Member',
      reach: async () => {
        await openPeople(page);
        return page.getByRole('button', { name: 'Invite Member' });
      },
      dialog: 'Invite Member',
    },
    {
      name: 'a sent invitation',
      reach: async () => page.getByTestId('sent-invitation-row').filter({ hasText: 'Dee Waiting' }).getByRole('button', { name: 'View' }),
      dialog: 'Requested Connections',
    },
    {
      name: 'Remove Member of a connection',
      reach: async () => {
        await connectionRow(page, nameOf(bo)).getByRole('button', { name: nameOf(bo) }).click();
        return page.getByRole('button', { name: 'Remove Member' });
      },
      dialog: 'Are you sure?',
    },
    {
      name: 'Create Group',
      reach: async () => {
        await nav(page, 'Messages').click();
        await page.getByRole('tab', { name: /Groups/ }).click();
        return page.getByRole('button', { name: 'Create Group' });
      },
      dialog: 'Create Group',
    },
    {
      name: 'Add members over Create Group',
      reach: async () => {
        await page.getByRole('button', { name: 'Create Group' }).click();
        // The dialog first puts the focus on its name field, as it does before a person could Tab on.
        await expect(page.getByPlaceholder('Enter group name')).toBeFocused();
        return page.getByRole('dialog', { name: 'Create Group' }).getByRole('button', { name: 'Add members' });
      },
      dialog: 'Add Members',
    },
    {
      name: 'the member requests of a group',
      reach: async () => {
        // Create Group is still open under the previous case's picker.
        await page.keyboard.press('Escape');
        await expect(page.getByRole('dialog')).toHaveCount(0);
        await conversationRow(page, own).click();
        return page.getByTestId('member-requests-bar').getByRole('button', { name: 'View' });
      },
      dialog: 'Group Member Request',
    },
    {
      name: 'Change Photo of a group',
      reach: async () => {
        await openDetails(page, own);
        return page.getByTestId('workspace-details').getByRole('button', { name: 'Upload Profile Photo' });
      },
      dialog: 'Change Photo',
    },
    { name: 'Add member in the details', reach: async () => page.getByRole('button', { name: 'Add member' }), dialog: 'Add Members' },
    { name: 'Delete Group', reach: async () => page.getByRole('button', { name: 'Delete Group' }), dialog: 'Delete Group' },
    {
      name: 'Leave Group',
      reach: async () => {
        await openDetails(page, others);
        return page.getByRole('button', { name: 'Leave Group' });
      },
      dialog: 'Leave Group',
    },
    {
      name: 'Add from Vault, from the composer’s menu',
      reach: async () => {
        await page.getByRole('button', { name: 'Back' }).click();
        await page.getByRole('tab', { name: /Direct Messages/ }).click();
        await conversationRow(page, nameOf(bo)).click();
        return page.getByRole('button', { name: 'Attach' });
      },
      through: 'Add from Vault',
      dialog: 'Add From Vault',
    },
    {
      name: 'Share Password',
      reach: async () => {
        await nav(page, 'Vault').click();
        await page.getByRole('tab', { name: 'Passwords' }).click();
        await page.getByRole('button', { name: 'Get Started with Passwords' }).click();
        await page.getByTestId('password-row').first().click();
        return page.getByRole('button', { name: 'Share Password' });
      },
      dialog: 'Share Password',
    },
    {
      name: 'Upload Files, opened by a chosen file',
      reach: async () => {
        await page.getByRole('tab', { name: 'Files' }).click();
        await page.getByRole('button', { name: 'Get Started with Vault Folders' }).click();
        const suggested = page.getByRole('dialog', { name: 'Create Folder(s)' });
        await suggested.getByPlaceholder('Type Folder Name').fill('Household');
        await suggested.getByPlaceholder('Type Folder Name').press('Enter');
        await suggested.getByRole('button', { name: 'Save' }).click();
        await page.getByTestId('vault-folder-row').filter({ has: page.getByText('Household', { exact: true }) }).click();
        return page.getByRole('button', { name: 'Upload Files' });
      },
      dialog: 'Upload Files',
      choose: photo,
    },
    {
      name: 'Log Out',
      reach: async () => {
        await nav(page, 'Profile').click();
        return page.getByRole('button', { name: 'Log Out' });
      },
      dialog: 'Are you sure?',
    },
    { name: 'Leave TALVO', reach: async () => page.getByRole('button', { name: 'Leave TALVO' }), dialog: 'Are you sure?' },
    {
      name: 'Leave TALVO from its second step',
      reach: async () => page.getByRole('button', { name: 'Leave TALVO' }),
      dialog: 'Are you sure?',
      within: async () => {
        await page.keyboard.type('CONFIRM');
        await page.getByRole('dialog', { name: 'Are you sure?' }).getByRole('button', { name: 'Next' }).focus();
        await page.keyboard.press('Enter');
      },
      closes: 'May we ask why?',
    },
  ];

  for (const entry of cases) {
    await test.step(entry.name, async () => {
      const opener = await entry.reach(page);
      await openAndEscape(page, opener, entry);
    });
  }

  await test.step('the profile photo editor', async () => {
    // Not a dialog: the editor takes the avatar's place, and its button comes back when it closes.
    const upload = page.getByRole('button', { name: 'Upload Profile Photo' });
    await upload.focus();
    const chooser = page.waitForEvent('filechooser');
    await page.keyboard.press('Enter');
    await (await chooser).setFiles(photo);
    const discard = page.getByTestId('photo-crop-editor').getByRole('button', { name: 'Discard' });
    await discard.focus();
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('photo-crop-editor')).toHaveCount(0);
    await expect(upload).toBeFocused();
  });
  await ada.context.close();
});
