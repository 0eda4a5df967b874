// Two people find each other: an invitation by number from "Invite Member", the invited number signing
// up and answering it, their conversation, and the connection's removal reaching both sides live.
import { expect, test } from '@playwright/test';
import { bubble, composer, conversationRow, sendFromComposer } from '../support/conversations';
import { createAccount } from '../support/api';
import { acceptTerms, signInThroughScreens } from '../support/flows';
import { freshNumber } from '../support/numbers';
import {
  connectAtServices,
  connectionRow,
  invitationsOf,
  inviteFromScreen,
  nameOf,
  openPeople,
  signedInPerson,
  texted,
  type Person,
} from '../support/people';

// Live steps cross the hub and the other browser: generous on a loaded machine, still bounded.
const LIVE = { timeout: 20000 };

test.describe.configure({ timeout: 180000 });

test('an invited number signs up, accepts from the dialog that opens by itself, and the two talk', async ({ browser }) => {
  const ada = await signedInPerson(browser, 'Ada', 'Inviter');
  const grace: Person = { first: 'Grace', last: 'Invited', mobile: freshNumber() };

  // Ada invites a number that has no account yet: the copy screen, the text sent, the pending conversation.
  await inviteFromScreen(ada.page, nameOf(grace), grace.mobile.national);
  const copy = ada.page.getByTestId('invitation-copy-screen');
  await expect(copy).toContainText("I'm inviting you to install TALVO.");
  await expect.poll(() => texted(grace.mobile.e164).length, { message: 'the invitation is texted' }).toBe(1);
  await expect(ada.page).toHaveURL(/\/workspaces$/);
  const pendingRow = ada.page.getByTestId('workspace-row').filter({ hasText: 'Connection Request is Pending' });
  await expect(pendingRow).toBeVisible(LIVE);
  // Grace has no account yet, so Ada is its only member: it is named from the invitation.
  await expect(pendingRow).toContainText(`${grace.first} ${grace.last}`);
  await expect(pendingRow).not.toContainText('Notes to Self');
  await ada.page.keyboard.press('Escape');
  await expect(copy).toBeHidden();

  // The number signs up, then signs in: the invitation is waiting in a dialog of its own.
  await createAccount(grace.mobile.e164, grace.first, grace.last);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await signInThroughScreens(page, grace.mobile);
  await acceptTerms(page);
  const requests = page.getByRole('dialog', { name: 'Connection Requests' });
  await expect(requests).toBeVisible(LIVE);
  await expect(requests.getByTestId('invitation-card')).toContainText(nameOf(ada));
  await requests.getByRole('button', { name: 'Accept' }).click();
  await requests.getByRole('button', { name: 'Message' }).click();
  await expect(requests).toBeHidden();
  await expect(composer(page)).toBeVisible(LIVE);

  // They talk.
  await sendFromComposer(page, 'Hello Ada, it is Grace');
  await expect(bubble(ada.page, 'Hello Ada, it is Grace')).toBeVisible(LIVE);
  await sendFromComposer(ada.page, 'Welcome, Grace');
  await expect(bubble(page, 'Welcome, Grace')).toBeVisible(LIVE);

  // Each finds the other under "Connections", connected since today.
  const today = new Date().toLocaleDateString('en-US', { month: 'long', day: '2-digit', year: 'numeric' });
  for (const [viewer, other] of [[ada.page, nameOf(grace)], [page, nameOf(ada)]] as const) {
    await openPeople(viewer);
    await connectionRow(viewer, other).click();
    const profile = viewer.getByTestId('connection-profile');
    await expect(profile.getByTestId('profile-full-name')).toHaveText(other);
    await expect(profile.getByText('Connected Since')).toBeVisible();
    await expect(profile).toContainText(today);
  }

  await context.close();
  await ada.context.close();
});

test('the sent dialog resends and revokes; names with markup stay text', async ({ browser }) => {
  const ada = await signedInPerson(browser, 'Ada', 'Sender');
  const first = freshNumber();
  const second = freshNumber();
  const markup = '<b>Bold</b> <img src=x onerror=alert(1)>';

  await inviteFromScreen(ada.page, markup, first.national);
  await expect(ada.page.getByTestId('invitation-copy-screen')).toBeVisible();
  await ada.page.keyboard.press('Escape');
  // Without a contact name the invitation shows the number in international form.
  await inviteFromScreen(ada.page, '', second.national);
  await expect(ada.page.getByTestId('invitation-copy-screen')).toBeVisible();
  await ada.page.keyboard.press('Escape');

  await openPeople(ada.page);
  const sentRows = ada.page.getByTestId('sent-invitation-row');
  await expect(sentRows).toHaveCount(2, LIVE);
  const markupRow = sentRows.filter({ hasText: '<b>Bold</b>' });
  await expect(markupRow).toContainText('<img');
  await expect(markupRow.locator('b, img[src="x"]')).toHaveCount(0);
  await expect(sentRows.filter({ hasText: '+1 201 555' }).filter({ hasNotText: 'Bold' })).toHaveCount(1);

  // Resend: texted again, and the dialog closes.
  await markupRow.getByRole('button', { name: 'View' }).click();
  const dialog = ada.page.getByRole('dialog', { name: 'Requested Connections' });
  await expect(dialog.getByTestId('invitation-position')).toHaveText('1 of 2');
  await expect(dialog.getByTestId('invitation-card')).toContainText('<b>Bold</b>');
  await dialog.getByRole('button', { name: 'Resend' }).click();
  await expect(ada.page.getByText('Invitation re-sent!')).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect.poll(() => texted(first.e164).length, { message: 'the invitation is texted again' }).toBe(2);

  // Revoke both: the dialog moves to the next card, then closes with the last.
  await sentRows.first().getByRole('button', { name: 'View' }).click();
  await dialog.getByRole('button', { name: 'Revoke' }).click();
  await expect(ada.page.getByText('Invitation Revoked!').first()).toBeVisible();
  await expect(dialog.getByTestId('invitation-position')).toHaveCount(0);
  await expect(dialog.getByTestId('invitation-card')).toBeVisible();
  await dialog.getByRole('button', { name: 'Revoke' }).click();
  await expect(dialog).toBeHidden();
  await expect(sentRows).toHaveCount(0);
  expect((await invitationsOf(ada.mobile.e164)).sent).toEqual([]);

  await ada.context.close();
});

test('removing a connection removes the direct conversation on both sides, live', async ({ browser }) => {
  const ada = await signedInPerson(browser, 'Ada', 'Remover');
  const bo = await signedInPerson(browser, 'Bo', 'Removed');
  await connectAtServices(ada, bo);
  for (const [page, other] of [[ada.page, nameOf(bo)], [bo.page, nameOf(ada)]] as const) {
    await expect(conversationRow(page, other)).toBeVisible(LIVE);
  }
  await conversationRow(bo.page, nameOf(ada)).click();
  await expect(composer(bo.page)).toBeVisible();

  await openPeople(ada.page);
  await connectionRow(ada.page, nameOf(bo)).click();
  await ada.page.getByRole('button', { name: 'Remove Member' }).click();
  const confirm = ada.page.getByRole('dialog', { name: 'Are you sure?' });
  await expect(confirm).toContainText('Are you sure you want to remove this member?');
  await confirm.getByRole('button', { name: 'Remove' }).click();
  await expect(confirm).toBeHidden(LIVE);
  await expect(connectionRow(ada.page, nameOf(bo))).toHaveCount(0);

  // Bo had the conversation open: it closes and leaves the list.
  await expect(conversationRow(bo.page, nameOf(ada))).toHaveCount(0, LIVE);
  await expect(composer(bo.page)).toHaveCount(0);
  await ada.page.getByRole('button', { name: 'Messages', exact: true }).click();
  await expect(conversationRow(ada.page, nameOf(bo))).toHaveCount(0);

  await ada.context.close();
  await bo.context.close();
});

test('"Request Support" opens the conversation with the support account', async ({ browser }) => {
  const ada = await signedInPerson(browser, 'Ada', 'Asking');
  await ada.page.getByRole('button', { name: 'Profile', exact: true }).click();
  await ada.page.getByRole('button', { name: 'Request Support' }).click();
  await expect(ada.page).toHaveURL(/\/workspaces$/);
  await expect(composer(ada.page)).toBeVisible(LIVE);
  await expect(ada.page.getByTestId('workspaces-page')).toContainText('TALVO Support');

  // The support account is a connection that cannot be removed, and alone it leaves the search off.
  await openPeople(ada.page);
  await expect(ada.page.getByRole('textbox', { name: 'Search' })).toBeDisabled();
  await connectionRow(ada.page, 'TALVO Support').click();
  await expect(ada.page.getByTestId('connection-profile')).toBeVisible();
  await expect(ada.page.getByRole('button', { name: 'Remove Member' })).toHaveCount(0);
  await expect(ada.page.getByTestId('profile-details').getByText('Phone Number')).toHaveCount(0);

  await ada.context.close();
});
