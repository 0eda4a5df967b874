// A conversation by the keyboard alone, against the real services: open it from the list, send,
// react, edit, copy and delete, each from a focused message (its actions show on focus; the
// context-menu key and Shift+F10 open its menu). The composer's Tab types a tab until Escape lets
// the next one move on. Opening shows where the unread messages begin. Every set of tabs keeps the
// focus on the tab the arrow keys choose, while the screen under it changes.
import { expect, test, type Locator, type Page } from '@playwright/test';
import {
  AVERY,
  JORDAN,
  LIVE,
  MORGAN,
  bubble,
  composer,
  conversationRow,
  directWorkspace,
  fullName,
  latestMessages,
  openAs,
  openConversation,
  sendAs,
  unique,
  unreadCount,
  type DemoUser,
} from '../support/conversations';
import { connectAtServices, personAtServices, userIdOf, type Person } from '../support/people';

test.describe.configure({ timeout: 120000 });

/** Presses Tab (Shift+Tab when `back`) until `target` has focus; fails after `limit` presses. */
async function tabTo(page: Page, target: Locator, { back = false, limit = 60 } = {}): Promise<void> {
  for (let press = 0; press < limit; press++) {
    if (await target.evaluate((element) => element === document.activeElement)) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  throw new Error(`Tab never reached ${target.toString()}`);
}

const focused = (page: Page): Locator => page.locator(':focus');

/**
 * Two connected people of the test's own: how many Tabs a walk takes depends on what the list and the
 * timeline hold, which the shared demo people's conversations do not keep still between specs.
 */
async function connectedPair(): Promise<[DemoUser, DemoUser]> {
  const [first, second] = await Promise.all([personAtServices('Jordan', 'Walker'), personAtServices('Morgan', 'Walker')]);
  await connectAtServices(first, second);
  const asUser = async (person: Person): Promise<DemoUser> => ({
    userId: await userIdOf(person),
    e164: person.mobile.e164,
    firstName: person.first,
    lastName: person.last,
  });
  return [await asUser(first), await asUser(second)];
}

test('a conversation by the keyboard alone: send, react, edit, copy and delete', async ({ browser }) => {
  const [walker, friend] = await connectedPair();
  const workspaceId = await directWorkspace(walker, friend);
  await sendAs(walker, workspaceId, unique('Hello from before'));
  const { page, context } = await openAs(browser, walker);
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);

  // Opened once, the read marker is at the newest message; the friend writes while it is closed.
  await openConversation(page, fullName(friend));
  await expect.poll(() => unreadCount(walker, workspaceId), { ...LIVE, message: 'the conversation read' }).toBe(0);
  await conversationRow(page, fullName(friend)).click();
  await expect(composer(page)).toHaveCount(0);
  const waiting = unique('Written while you were away');
  await sendAs(friend, workspaceId, waiting);
  await expect(conversationRow(page, fullName(friend))).toContainText(waiting.slice(0, 20), LIVE);

  // The list row by Tab, opened by Enter: the unread messages begin at the friend's.
  await tabTo(page, conversationRow(page, fullName(friend)));
  await page.keyboard.press('Enter');
  await expect(composer(page)).toBeVisible();
  const unread = page.getByRole('separator', { name: 'unread' });
  await expect(unread).toBeVisible();
  await expect(page.locator('[data-index]').filter({ has: unread })).toContainText(waiting);

  // Send from the composer, reached by Tab.
  await tabTo(page, composer(page));
  const text = unique('Typed without a mouse');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await expect(composer(page)).toHaveValue('');
  const message = bubble(page, text);
  await expect(message).toBeVisible();
  // The service's copy (its id no longer the local one) takes reactions.
  await expect(message.getByLabel('Sent')).toBeVisible(LIVE);

  // Back from the composer to the message: focused, it shows its actions.
  await tabTo(page, message, { back: true });
  await expect(message.getByRole('button', { name: 'Message Actions' })).toBeVisible();

  // React: the picker by Enter, focus inside it, a reaction by Tab and Enter.
  await tabTo(page, message.getByRole('button', { name: 'Message Reactions' }));
  await page.keyboard.press('Enter');
  const picker = page.getByRole('dialog', { name: 'Message Reactions' });
  await expect(picker.getByRole('button', { name: 'love' })).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(picker.getByRole('button', { name: 'like', exact: true })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(picker).toBeHidden();
  await expect(message.getByRole('button', { name: 'like 1' })).toBeVisible();
  await expect(message.getByRole('button', { name: 'Message Reactions' })).toBeFocused();

  // Edit: Shift+F10 opens the menu on its first item.
  await page.keyboard.press('Shift+F10');
  const menu = page.getByRole('menu', { name: 'Message Actions' });
  await expect(menu.getByRole('menuitem', { name: 'Edit Message' })).toBeFocused();
  await page.keyboard.press('Enter');
  const editor = page.getByRole('dialog', { name: 'Editing Message' });
  await expect(editor.getByPlaceholder('Enter your edited message...')).toBeFocused();
  const edited = unique('Changed without a mouse');
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type(edited);
  await tabTo(page, editor.getByRole('button', { name: 'Save Changes' }));
  await page.keyboard.press('Enter');
  await expect(editor).toBeHidden();
  const editedMessage = bubble(page, edited);
  await expect(editedMessage.getByText(/^Edited /)).toBeVisible();
  // Focus is back on the message's actions, where the dialog was opened.
  await expect(editedMessage.getByRole('button', { name: 'Message Actions' })).toBeFocused();
  await expect.poll(async () => (await latestMessages(walker, workspaceId)).map((m) => m.content), LIVE).toContain(edited);

  // Copy: the context-menu key, the arrow keys to the item.
  await page.keyboard.press('ContextMenu');
  await expect(menu.getByRole('menuitem', { name: 'Edit Message' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await expect(menu.getByRole('menuitem', { name: 'Copy Message' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByText('Copied to clipboard!')).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(edited);

  // Delete: the menu again, its last item, the confirmation by Tab and Enter. The copy's menu gives the
  // focus back when its closing has run, so the next one is opened after that, as a person would.
  await expect(menu).toBeHidden();
  await editedMessage.focus();
  await page.keyboard.press('Shift+F10');
  // End only once the open menu has put the focus on its first item, as a person sees it first.
  await expect(menu.getByRole('menuitem', { name: 'Edit Message' })).toBeFocused();
  await page.keyboard.press('End');
  await expect(menu.getByRole('menuitem', { name: 'Delete Message' })).toBeFocused();
  await page.keyboard.press('Enter');
  const confirm = page.getByRole('dialog', { name: 'Are you sure?' });
  await tabTo(page, confirm.getByRole('button', { name: 'Delete', exact: true }));
  await page.keyboard.press('Enter');
  await expect(editedMessage).toHaveCount(0);
  // Focus stays in the timeline, on the message before.
  await expect(focused(page)).toHaveAttribute('data-message-row', '');
  await expect.poll(async () => (await latestMessages(walker, workspaceId)).map((m) => m.content), LIVE).not.toContain(edited);

  await context.close();
});

test('the composer types a tab until Escape, after which Tab moves on', async ({ browser }) => {
  const { page, context } = await openAs(browser, JORDAN);
  await openConversation(page, fullName(MORGAN));
  const field = composer(page);
  await field.focus();
  await page.keyboard.type('a');
  await page.keyboard.press('Tab');
  await expect(field).toHaveValue('a\t');
  await expect(field).toBeFocused();

  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  await expect(field).not.toBeFocused();
  await expect(field).toHaveValue('a\t');

  // Back in the field, Tab types again.
  await field.focus();
  await page.keyboard.press('Tab');
  await expect(field).toHaveValue('a\t\t');
  await expect(field).toBeFocused();
  await field.fill('');
  await context.close();
});

/**
 * Walks a set of tabs with the arrow keys, from the first to the last and back: each key leaves the
 * focus on the tab it selects, also once what that tab shows has arrived (`settled`).
 */
async function walkTabs(page: Page, names: readonly string[], settled: (name: string) => Locator, within: Page | Locator = page): Promise<void> {
  // A tab's name may end in its count of unread conversations.
  const tab = (name: string) => within.getByRole('tab', { name: new RegExp(`^${name}`) });
  await tab(names[0]).focus();
  const visit = async (name: string) => {
    await expect(tab(name)).toHaveAttribute('aria-selected', 'true');
    await expect(tab(name)).toBeFocused();
    await expect(settled(name).first()).toBeVisible();
    await expect(tab(name), `${name} still has the focus once its content is there`).toBeFocused();
  };
  for (const name of names.slice(1)) {
    await page.keyboard.press('ArrowRight');
    await visit(name);
  }
  for (const name of names.slice(0, -1).reverse()) {
    await page.keyboard.press('ArrowLeft');
    await visit(name);
  }
}

for (const layout of [
  { name: 'wide', viewport: { width: 1280, height: 800 } },
  { name: 'narrow', viewport: { width: 420, height: 800 } },
] as const) {
  test(`the arrow keys move between tabs and the focus stays on the chosen one (${layout.name} layout)`, async ({ browser }) => {
    const { page, context } = await openAs(browser, AVERY, layout.viewport);
    // The wide layout reopens each tab's last conversation as it is chosen.
    if (layout.name === 'wide') {
      await openConversation(page, fullName(JORDAN));
      await page.getByRole('tab', { name: /^Groups/ }).click();
      await page.getByTestId('workspace-row').first().click();
      await expect(composer(page)).toBeVisible();
    }
    const rows = page.getByTestId('workspace-row');
    await walkTabs(page, ['Direct Messages', 'Groups'], () => (layout.name === 'wide' ? composer(page) : rows));

    await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
    const vaultContent: Record<string, Locator> = {
      Files: page.getByTestId('vault-folder-row'),
      Notes: page.getByTestId('note-row'),
      Passwords: page.getByTestId('password-row'),
    };
    await walkTabs(page, ['Files', 'Notes', 'Passwords'], (name) => vaultContent[name]);

    // The conversations a note may be shared into, under tabs of their own.
    await page.getByRole('tab', { name: 'Notes' }).click();
    await page.getByTestId('note-row').first().click();
    await page.getByRole('button', { name: 'Share Note' }).click();
    const share = page.getByRole('dialog', { name: 'Share Note' });
    await walkTabs(page, ['Direct Messages', 'Groups'], () => share.getByRole('radio'), share);
    await context.close();
  });
}
