// Conversations between two people, each in a browser context of their own, against the real
// services and hub: what one does reaches the other live, the read marker clears the unread marks,
// a hidden conversation comes back with a new message, and nothing is lost across a time offline.
import { expect, test, type Page } from '@playwright/test';
import {
  AVERY,
  JORDAN,
  MORGAN,
  bubble,
  composer,
  conversationRow,
  directWorkspace,
  fullName,
  hideAs,
  latestMessages,
  messageAction,
  openAs,
  openConversation,
  sendAs,
  sendFromComposer,
  unreadCount,
} from '../support/conversations';
import { ENV, required } from '../support/environment';
import { appUrl } from '../support/flows';
import { journal } from '../support/outboxJournal';

// Live steps cross the hub and the other browser: generous on a loaded machine, still bounded.
const LIVE = { timeout: 20000 };

/** Texts of this run only: the demo conversations outlive a test. */
const unique = (text: string): string => `${text} ${Math.random().toString(36).slice(2, 8)}`;

test.describe.configure({ timeout: 120000 });

test('a message, its reaction, edit and deletion reach the other side live; typing shows', async ({ browser }) => {
  const avery = await openAs(browser, AVERY);
  const jordan = await openAs(browser, JORDAN);
  await openConversation(avery.page, fullName(JORDAN));
  await openConversation(jordan.page, fullName(AVERY));

  // Typing: the first keystroke is announced at once.
  await composer(jordan.page).pressSequentially('Hel');
  await expect(avery.page.getByText('Jordan is typing...').first()).toBeVisible(LIVE);

  const text = unique('Hello Avery');
  await sendFromComposer(jordan.page, text);
  await expect(bubble(jordan.page, text)).toBeVisible();
  await expect(bubble(avery.page, text)).toBeVisible(LIVE);
  // A message from the typing user ends the indicator at once, not after its 3.5 s expiry.
  await expect(avery.page.getByText('Jordan is typing...')).toHaveCount(0, { timeout: 3000 });

  // Avery reacts with a thumbs-up: a chip on both sides.
  await messageAction(avery.page, text, 'Message Reactions');
  await avery.page.getByRole('group', { name: 'Reactions' }).getByRole('button', { name: 'like', exact: true }).click();
  await expect(likeChip(avery.page, text)).toContainText('👍');
  await expect(likeChip(jordan.page, text)).toContainText('👍', LIVE);

  // Jordan edits it.
  const edited = unique('Hello again Avery');
  await messageAction(jordan.page, text, 'Message Actions');
  await jordan.page.getByRole('menuitem', { name: 'Edit Message' }).click();
  const editor = jordan.page.getByRole('dialog', { name: 'Editing Message' });
  await editor.getByPlaceholder('Enter your edited message...').fill(edited);
  await editor.getByRole('button', { name: 'Save Changes' }).click();
  await expect(editor).toBeHidden();
  for (const page of [jordan.page, avery.page]) {
    await expect(bubble(page, edited)).toBeVisible(LIVE);
    await expect(bubble(page, edited).getByText(/^Edited /)).toBeVisible();
    await expect(bubble(page, text)).toHaveCount(0);
  }
  // The reaction stays with the edited message.
  await expect(likeChip(avery.page, edited)).toBeVisible();

  // Jordan deletes it.
  await messageAction(jordan.page, edited, 'Message Actions');
  await jordan.page.getByRole('menuitem', { name: 'Delete Message' }).click();
  const confirm = jordan.page.getByRole('dialog', { name: 'Are you sure?' });
  await expect(confirm.getByText('Deleting this message is permanent and cannot be undone.')).toBeVisible();
  await confirm.getByRole('button', { name: 'Delete', exact: true }).click();
  await expect(bubble(jordan.page, edited)).toHaveCount(0);
  await expect(bubble(avery.page, edited)).toHaveCount(0, LIVE);
  const workspaceId = await directWorkspace(AVERY, JORDAN);
  expect((await latestMessages(AVERY, workspaceId)).map((message) => message.content)).not.toContain(edited);

  await avery.context.close();
  await jordan.context.close();
});

test('the read marker clears the unread marks; a hidden conversation comes back with a new message', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, MORGAN);
  const avery = await openAs(browser, AVERY);
  const row = conversationRow(avery.page, fullName(MORGAN));
  await expect(row).toBeVisible();

  // Morgan writes while Avery has another conversation open: the row and the tab are marked.
  await openConversation(avery.page, fullName(JORDAN));
  const first = unique('Are you there?');
  await sendAs(MORGAN, workspaceId, first);
  await expect(row).toContainText(first.slice(0, 25), LIVE);
  await expect(activityDot(avery.page, fullName(MORGAN))).toBeVisible(LIVE);
  await expect(directTab(avery.page)).toContainText('1');

  // Opening it moves the read marker to the newest message: the marks go on both sides of the wire.
  await openConversation(avery.page, fullName(MORGAN));
  await expect(bubble(avery.page, first)).toBeVisible();
  await expect.poll(() => unreadCount(AVERY, workspaceId), { ...LIVE, message: 'the service has the message read' }).toBe(0);
  await openConversation(avery.page, fullName(JORDAN));
  await expect(activityDot(avery.page, fullName(MORGAN))).toHaveCount(0, LIVE);
  await expect(directTab(avery.page)).not.toContainText(/\d/);

  // Hidden (on another device of Avery's), it leaves the list; Morgan's next message brings it back.
  await hideAs(AVERY, workspaceId, true);
  await expect(row).toHaveCount(0, LIVE);
  const second = unique('Hello again');
  await sendAs(MORGAN, workspaceId, second);
  await expect(row).toBeVisible(LIVE);
  await expect(row).toContainText(second.slice(0, 25));
  await openConversation(avery.page, fullName(MORGAN));
  await expect(bubble(avery.page, second)).toBeVisible();

  await avery.context.close();
});

test('offline: the receiver catches up when back online; an unsent message survives a restart and is delivered once', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, JORDAN);
  const avery = await openAs(browser, AVERY);
  const jordan = await openAs(browser, JORDAN);
  await openConversation(avery.page, fullName(JORDAN));
  await openConversation(jordan.page, fullName(AVERY));

  // Jordan is offline while Avery writes; back online, the conversation catches up.
  await jordan.context.setOffline(true);
  const missed = unique('Sent while you were offline');
  await sendFromComposer(avery.page, missed);
  await expect(bubble(avery.page, missed)).toBeVisible();
  await expect.poll(async () => (await latestMessages(AVERY, workspaceId)).map((m) => m.content), LIVE).toContain(missed);
  await jordan.context.setOffline(false);
  await expect(bubble(jordan.page, missed)).toBeVisible(LIVE);

  // Avery goes offline and sends: the copy stays on the device, flagged after a restart made while
  // the services are still out of reach, and delivered once when they are back.
  await avery.context.setOffline(true);
  const unsent = unique('Written on the train');
  await sendFromComposer(avery.page, unsent);
  await expect(bubble(avery.page, unsent)).toBeVisible();
  await expect.poll(async () => JSON.stringify(await journal(avery.page)).includes(unsent), { ...LIVE, message: 'the unsent message is kept in the outbox' }).toBe(true);
  await avery.page.close();
  const services = `${required(ENV.servicesUrl)}/**`;
  await avery.context.route(services, (route) => route.abort('internetdisconnected'));
  await avery.context.setOffline(false);
  const reloaded = await avery.context.newPage();
  await reloaded.goto(appUrl('/workspaces'));
  await avery.context.unroute(services);
  await openConversation(reloaded, fullName(JORDAN));
  await expect(bubble(jordan.page, unsent)).toBeVisible(LIVE);
  // The send kept over the restart replaces its copy: it shows once on each side.
  await expect(bubble(reloaded, unsent)).toHaveCount(1, LIVE);
  await expect(bubble(reloaded, unsent).getByRole('button', { name: 'Message not delivered' })).toHaveCount(0, LIVE);
  await expect(bubble(jordan.page, unsent)).toHaveCount(1);
  expect((await latestMessages(AVERY, workspaceId)).filter((m) => m.content === unsent)).toHaveLength(1);

  await avery.context.close();
  await jordan.context.close();
});

/** The chip of the thumbs-up under a message ("like 1": one person reacted). */
function likeChip(page: Page, text: string) {
  return bubble(page, text).getByRole('button', { name: 'like 1' });
}

function activityDot(page: Page, name: string) {
  return conversationRow(page, name).getByRole('status', { name: 'New activity' });
}

function directTab(page: Page) {
  return page.getByRole('tab', { name: /Direct Messages/ });
}

