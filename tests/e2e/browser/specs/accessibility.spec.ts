// axe-core on every main screen and dialog, in the wide (1280×800) and the narrow (420×800) layout:
// a serious or critical violation fails, and so does a screen without exactly one top-level heading.
// Each area collects its screens' findings and reports them together, so that one run shows all of them.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Page } from '@playwright/test';
import { createAccount } from '../support/api';
import { graveViolations } from '../support/axe';
import { AVERY, JORDAN, bubble, fullName, openAs, openConversation } from '../support/conversations';
import { appUrl, signInNewAccount } from '../support/flows';
import { freshNumber } from '../support/numbers';
import { codesSent, nextCode } from '../support/outbox';

const passwordFixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/passwords');

const LAYOUTS = [
  { name: 'wide', viewport: { width: 1280, height: 800 } },
  { name: 'narrow', viewport: { width: 420, height: 800 } },
] as const;

/** Checks screens one after the other and fails at the end with every screen's findings. */
class Screens {
  private readonly found: Record<string, string[]> = {};
  constructor(private readonly page: Page) {}

  async check(screen: string): Promise<void> {
    // Animations and transitions must have settled, or axe reads colours half-way.
    await this.page.waitForTimeout(250);
    const grave = await graveViolations(this.page);
    // Screen readers jump to the h1 to learn where they are: one per screen, dialogs included.
    const headings = await this.page.locator('h1').allTextContents();
    if (headings.length !== 1) grave.push(`h1: expected one top-level heading, found ${headings.length} ${JSON.stringify(headings)}`);
    if (grave.length > 0) this.found[screen] = grave;
  }

  expectNone(): void {
    expect(this.found).toEqual({});
  }
}

const nav = (page: Page, entry: string) => page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: entry });

async function openVaultTab(page: Page, tab: 'Files' | 'Notes' | 'Passwords'): Promise<void> {
  await nav(page, 'Vault').click();
  await page.getByRole('tab', { name: tab }).click();
}

for (const layout of LAYOUTS) {
  test.describe(`${layout.name} layout`, () => {
    test.use({ viewport: layout.viewport });
    test.describe.configure({ timeout: 120_000 });

    test('sign-in with the number and with the code', async ({ page }) => {
      const screens = new Screens(page);
      const mobile = freshNumber();
      await createAccount(mobile.e164, 'Axel', 'Access');
      await page.goto(appUrl('/login'));
      await expect(page.getByPlaceholder('Mobile Number')).toBeVisible();
      await screens.check('number');
      await page.getByPlaceholder('Mobile Number').fill(mobile.national);
      const before = codesSent(mobile.e164);
      await page.getByRole('button', { name: 'Get Code' }).click();
      await nextCode(mobile.e164, before);
      await expect(page.getByPlaceholder('Verification Code')).toBeVisible();
      await screens.check('code');
      screens.expectNone();
    });

    test('conversations: list, open conversation, details, message menu, reaction picker', async ({ browser }) => {
      const { context, page } = await openAs(browser, AVERY, layout.viewport);
      const screens = new Screens(page);
      await expect(page.getByTestId('workspace-row').first()).toBeVisible();
      await screens.check('conversation list');
      await openConversation(page, fullName(JORDAN));
      await screens.check('open conversation');

      const message = bubble(page, '').last();
      if (layout.name === 'wide') {
        await message.hover();
        await message.getByRole('button', { name: 'Message Actions' }).click();
        await expect(page.getByRole('menu')).toBeVisible();
        await screens.check('message menu');
        await page.keyboard.press('Escape');
        await expect(page.getByRole('menu')).toHaveCount(0);

        await message.hover();
        await message.getByRole('button', { name: 'Message Reactions' }).click();
        await expect(page.getByRole('group', { name: 'Reactions' })).toBeVisible();
        await screens.check('reaction picker');
        await page.keyboard.press('Escape');
      } else {
        // A long press opens one sheet with the reaction picker and the message's actions.
        await message.dispatchEvent('touchstart');
        const sheet = page.getByRole('dialog', { name: 'Message Actions' });
        await expect(sheet.getByRole('group', { name: 'Reactions' })).toBeVisible();
        await screens.check('message actions and reaction picker');
        await page.keyboard.press('Escape');
        await expect(sheet).toHaveCount(0);
      }

      await page.getByRole('button', { name: 'View details' }).click();
      await expect(page.getByTestId('workspace-details')).toBeVisible();
      await screens.check('details panel');
      screens.expectNone();
      await context.close();
    });

    test('Vault files: list, folder, picture and PDF in the viewer, file details', async ({ browser }) => {
      const { context, page } = await openAs(browser, AVERY, layout.viewport);
      const screens = new Screens(page);
      await openVaultTab(page, 'Files');
      const folder = (name: string) => page.getByTestId('vault-folder-row').filter({ has: page.getByText(name, { exact: true }) });
      await expect(folder('Photos & Videos')).toBeVisible();
      await screens.check('files');

      await folder('Photos & Videos').click();
      const picnic = page.getByTestId('vault-file-tile').and(page.getByRole('button', { name: 'Family Picnic.jpg' }));
      await expect(picnic).toBeVisible();
      await screens.check('folder');

      await picnic.click();
      await expect(page.getByTestId('picture-preview')).toBeVisible();
      await expect(page.getByTestId('viewer-strip')).toBeVisible();
      await screens.check('viewer with a picture');
      await page.getByRole('button', { name: 'Actions' }).click();
      await page.getByRole('menuitem', { name: 'View Details' }).click();
      await expect(page.getByRole('dialog', { name: 'File Details' })).toBeVisible();
      await screens.check('file details');
      await page.keyboard.press('Escape');
      await expect(page.getByRole('dialog', { name: 'File Details' })).toHaveCount(0);
      await page.keyboard.press('Escape');
      await expect(page.getByTestId('viewer-file-name')).toHaveCount(0);

      if (layout.name === 'narrow') await page.getByRole('button', { name: 'Back' }).click();
      await folder('Medical').click();
      await page.getByTestId('vault-file-tile').and(page.getByRole('button', { name: 'Vaccination Record.pdf' })).click();
      await page.getByRole('button', { name: 'View', exact: true }).click();
      await expect(page.getByTestId('pdf-page-number')).toBeVisible({ timeout: 20_000 });
      await screens.check('viewer with a PDF');
      screens.expectNone();
      await context.close();
    });

    test('Passwords: list, view, create, import preview', async ({ page }) => {
      const screens = new Screens(page);
      await signInNewAccount(page, 'Pat', 'Passwords');
      await openVaultTab(page, 'Passwords');
      await page.getByRole('button', { name: 'Get Started with Passwords' }).click();
      const rows = page.getByTestId('password-row');
      await expect(rows.first()).toBeVisible();
      await screens.check('list');
      await rows.first().click();
      await expect(page.getByRole('button', { name: 'Edit Details' })).toBeVisible();
      await screens.check('view');
      if (layout.name === 'narrow') await page.getByRole('button', { name: 'Back' }).click();
      await page.getByRole('button', { name: 'Create Password' }).click();
      await expect(page.getByLabel('Name', { exact: true })).toBeVisible();
      await screens.check('create');
      const chooser = page.waitForEvent('filechooser');
      await page.getByRole('button', { name: 'Import File(s)' }).click();
      await (await chooser).setFiles(path.join(passwordFixtures, 'logins.csv'));
      await expect(page.getByRole('table', { name: 'Passwords to import' })).toBeVisible();
      await screens.check('import preview');
      screens.expectNone();
    });

    test('Notes: list and editor', async ({ page }) => {
      const screens = new Screens(page);
      await signInNewAccount(page, 'Nat', 'Notes');
      await openVaultTab(page, 'Notes');
      await page.getByRole('button', { name: 'Get Started with Notes' }).click();
      await expect(page.getByTestId('note-row').first()).toBeVisible();
      await screens.check('list');
      await page.getByTestId('note-row').first().click();
      await expect(page.getByTestId('note-editor')).toBeVisible();
      await screens.check('editor');
      screens.expectNone();
    });

    test('Connections, Profile, and the Log Out and Leave TALVO dialogs', async ({ page }) => {
      const screens = new Screens(page);
      await signInNewAccount(page, 'Cora', 'Connections');
      await nav(page, 'Connections').click();
      await expect(page).toHaveURL(/\/people$/);
      await screens.check('connections');
      await nav(page, 'Profile').click();
      await expect(page.getByTestId('profile-full-name')).toBeVisible();
      await screens.check('profile');
      await page.getByRole('button', { name: 'Log Out' }).click();
      await expect(page.getByRole('dialog', { name: 'Are you sure?' })).toBeVisible();
      await screens.check('log out dialog');
      await page.keyboard.press('Escape');
      await expect(page.getByRole('dialog')).toHaveCount(0);
      await page.getByRole('button', { name: 'Leave TALVO' }).click();
      await expect(page.getByRole('dialog', { name: 'Are you sure?' })).toBeVisible();
      await screens.check('leave dialog');
      screens.expectNone();
    });
  });
}
