// Group membership between two people on their own screens: the owner adds from "Add member", a
// member proposes two connections that wait for the owner, the owner accepts one and declines the
// other; a member leaves; the owner deletes the group while the other side watches.
import { expect, test, type Page, type Request } from '@playwright/test';
import { callAs } from '../support/api';
import { bubble, composer, conversationRow, LIVE, sendFromComposer, unique } from '../support/conversations';
import { connectAtServices, groupAtServices, nameOf, personAtServices, signedInPerson, tokenOfNumber, type Person } from '../support/people';

test.describe.configure({ timeout: 180000 });

async function openGroupDetails(page: Page, name: string): Promise<void> {
  await page.getByRole('tab', { name: /Groups/ }).click();
  await conversationRow(page, name).click();
  await page.getByRole('button', { name: 'View details' }).click();
  await expect(page.getByTestId('workspace-details')).toBeVisible();
}

const memberRow = (page: Page, person: Person) => page.getByTestId('member-row').filter({ hasText: nameOf(person) });

async function addFromPicker(page: Page, people: Person[]): Promise<void> {
  await page.getByRole('button', { name: 'Add member' }).click();
  const picker = page.getByRole('dialog', { name: 'Add Members' });
  for (const person of people) {
    await picker.getByPlaceholder('Search').fill(person.last);
    await picker.getByRole('checkbox', { name: nameOf(person) }).check();
  }
  await picker.getByRole('button', { name: 'Add Members' }).click();
  await expect(picker).toBeHidden(LIVE);
}

test('a member proposes two connections; the owner sees both waiting, accepts one and declines the other', async ({ browser }) => {
  const ada = await signedInPerson(browser, 'Ada', 'Owner');
  const bo = await signedInPerson(browser, 'Bo', 'Member');
  const cy = await personAtServices('Cy', 'Candidate');
  const di = await personAtServices('Di', 'Declined');
  await connectAtServices(ada, bo);
  await connectAtServices(bo, cy);
  await connectAtServices(bo, di);
  const group = unique('Trip');

  // Ada makes the group on her screen and adds Bo herself: he joins at once and hears of it live.
  await ada.page.getByRole('tab', { name: /Groups/ }).click();
  await ada.page.getByRole('button', { name: 'Create Group' }).click();
  await ada.page.getByPlaceholder('Enter group name').fill(group);
  await ada.page.getByRole('button', { name: 'Create', exact: true }).click();
  await ada.page.getByRole('button', { name: 'View details' }).click();
  await addFromPicker(ada.page, [bo]);
  await expect(memberRow(ada.page, bo)).toBeVisible(LIVE);
  await expect(memberRow(ada.page, ada)).toContainText(`${nameOf(ada)} (Owner)`);
  await expect(memberRow(ada.page, ada).getByTestId('owner-crown')).toBeVisible();
  await ada.page.getByRole('button', { name: 'Back' }).click();

  // Bo asks for his two connections, whom Ada does not know: they wait for her.
  await openGroupDetails(bo.page, group);
  await addFromPicker(bo.page, [cy, di]);
  await expect(bo.page.getByText('Group Request(s) Sent')).toBeVisible();
  for (const person of [cy, di]) await expect(memberRow(bo.page, person).getByRole('button', { name: 'Pending' })).toBeDisabled();

  const bar = ada.page.getByTestId('member-requests-bar');
  await expect(bar).toContainText('(2) New group members requested', LIVE);
  await bar.getByRole('button', { name: 'View' }).click();
  const dialog = ada.page.getByRole('dialog', { name: 'Group Member Request' });
  await expect(dialog.getByTestId('member-request-position')).toHaveText('1 of 2');
  const firstName = (await dialog.getByTestId('member-request-name').textContent()) ?? '';
  const [accepted, declined] = firstName === nameOf(cy) ? [cy, di] : [di, cy];
  await expect(dialog.getByTestId('member-request-number')).toHaveText(accepted.mobile.national.replace(/^(\d{3})(\d{3})(\d{4})$/, '($1) $2-$3'));
  await dialog.getByRole('button', { name: 'Accept' }).click();
  await expect(dialog.getByTestId('member-request-position')).toHaveCount(0);
  await expect(dialog.getByTestId('member-request-name')).toHaveText(nameOf(declined));
  await dialog.getByRole('button', { name: 'Decline' }).click();
  await expect(dialog).toBeHidden();
  await expect(bar).toHaveCount(0);

  // Both sides: the accepted one is a member, the declined one is gone. A decline is told to nobody
  // but the owner, so Bo's list shows it once his details load the list again.
  await ada.page.getByRole('button', { name: 'View details' }).click();
  await expect(memberRow(bo.page, accepted)).toBeVisible(LIVE);
  await bo.page.getByRole('button', { name: 'Back' }).click();
  await bo.page.getByRole('button', { name: 'View details' }).click();
  for (const page of [ada.page, bo.page]) {
    await expect(memberRow(page, accepted)).toBeVisible(LIVE);
    await expect(memberRow(page, accepted).getByRole('button', { name: /Connect|Pending/ })).toHaveCount(page === bo.page ? 0 : 1);
    await expect(memberRow(page, declined)).toHaveCount(0, LIVE);
  }
  // To Ada the accepted stranger is ringed orange and has "Connect"; Bo is her connection, ringed blue.
  await expect(memberRow(ada.page, accepted).locator('[data-ring="orange"]')).toHaveCount(1);
  await expect(memberRow(ada.page, bo).locator('[data-ring="blue"]')).toHaveCount(1);

  // From a connection's profile in the group, "Go to Direct Messages" opens their conversation.
  await memberRow(ada.page, bo).click();
  await ada.page.getByRole('button', { name: 'Go to Direct Messages' }).click();
  await expect(ada.page.getByTestId('workspace-title')).toHaveText(nameOf(bo), LIVE);
  await expect(ada.page.getByRole('tab', { name: /Direct Messages/ })).toHaveAttribute('aria-selected', 'true');
  await expect(ada.page.getByTestId('workspace-details')).toHaveCount(0);

  await ada.context.close();
  await bo.context.close();
});

test('a member leaves a group: it goes from their list, and from the owner’s member list', async ({ browser }) => {
  const ada = await signedInPerson(browser, 'Ada', 'Stays');
  const bo = await signedInPerson(browser, 'Bo', 'Leaves');
  await connectAtServices(ada, bo);
  const group = unique('Book club');
  await groupAtServices(ada, group, [bo]);

  await openGroupDetails(ada.page, group);
  await expect(memberRow(ada.page, bo)).toBeVisible(LIVE);
  // A member's profile opens from the row; the owner's header offers "Remove member" there.
  await memberRow(ada.page, bo).click();
  await expect(ada.page.getByTestId('member-profile').getByTestId('profile-full-name')).toHaveText(nameOf(bo));
  await expect(ada.page.getByRole('button', { name: 'Remove member' })).toBeVisible();
  await ada.page.getByRole('button', { name: 'Back' }).click();
  await expect(ada.page.getByRole('button', { name: 'Delete group' })).toBeVisible();

  await openGroupDetails(bo.page, group);
  await expect(bo.page.getByRole('button', { name: 'Add member' })).toBeVisible();
  await bo.page.getByRole('button', { name: 'Leave group' }).click();
  const confirm = bo.page.getByRole('dialog', { name: 'Leave Group' });
  await expect(confirm).toContainText(`Are you sure you want to leave the group ${group}?`);
  await confirm.getByRole('button', { name: 'Leave' }).click();
  await expect(confirm).toBeHidden(LIVE);
  await expect(bo.page.getByText(`Success. You are no longer a member of ${group}`)).toBeVisible();
  await expect(conversationRow(bo.page, group)).toHaveCount(0);
  await expect(bo.page.getByTestId('workspace-details')).toHaveCount(0);

  await expect(memberRow(ada.page, bo)).toHaveCount(0, LIVE);
  // A reload asks the services afresh: Bo is no member any more.
  await bo.page.reload();
  await bo.page.getByRole('tab', { name: /Groups/ }).click();
  await expect(conversationRow(bo.page, group)).toHaveCount(0);

  await ada.context.close();
  await bo.context.close();
});

test('the owner deletes a group while a member has it open: it disappears on both sides', async ({ browser }) => {
  const ada = await signedInPerson(browser, 'Ada', 'Deletes');
  const bo = await signedInPerson(browser, 'Bo', 'Watches');
  await connectAtServices(ada, bo);
  const group = unique('Old plans');
  await groupAtServices(ada, group, [bo]);

  await bo.page.getByRole('tab', { name: /Groups/ }).click();
  await conversationRow(bo.page, group).click();
  await expect(bo.page.getByTestId('workspace-title')).toHaveText(group);

  await openGroupDetails(ada.page, group);
  await ada.page.getByRole('button', { name: 'Delete group' }).click();
  const confirm = ada.page.getByRole('dialog', { name: 'Delete Group' });
  await expect(confirm).toContainText(`Are you sure you want to delete the group ${group}?`);
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await expect(confirm).toBeHidden(LIVE);
  await expect(ada.page.getByText(`${group} has been successfully deleted.`)).toBeVisible();
  await expect(conversationRow(ada.page, group)).toHaveCount(0);

  await expect(conversationRow(bo.page, group)).toHaveCount(0, LIVE);
  await expect(bo.page.getByTestId('workspace-title')).toHaveCount(0);
  // Gone at the services too, not only from the screens.
  await ada.page.reload();
  await ada.page.getByRole('tab', { name: /Groups/ }).click();
  await expect(conversationRow(ada.page, group)).toHaveCount(0);

  await ada.context.close();
  await bo.context.close();
});

test('a read-only group lists only its owner to a member and takes posts from the owner alone; archived, it leaves the owner’s list', async ({ browser }) => {
  const ada = await signedInPerson(browser, 'Ada', 'Announces');
  const bo = await signedInPerson(browser, 'Bo', 'Reads');
  const cy = await personAtServices('Cy', 'Reads');
  await connectAtServices(ada, bo);
  await connectAtServices(ada, cy);
  const group = unique('News');
  const workspaceId = await groupAtServices(ada, group, [bo, cy], true);

  await openGroupDetails(bo.page, group);
  await expect(bo.page.getByTestId('member-name')).toHaveText([`${nameOf(ada)} (Owner)`]);
  await expect(bo.page.getByRole('button', { name: 'Add member' })).toBeVisible();
  await bo.page.getByRole('button', { name: 'Back' }).click();
  await expect(bo.page.getByTestId('workspace-title')).toHaveText(group);
  await expect(composer(bo.page)).toHaveCount(0);

  await openGroupDetails(ada.page, group);
  await expect(ada.page.getByTestId('member-row')).toHaveCount(3);
  await ada.page.getByRole('button', { name: 'Back' }).click();
  const text = unique('Meeting at noon');
  await sendFromComposer(ada.page, text);
  await expect(bubble(bo.page, text)).toBeVisible(LIVE);

  // The owner archives it: gone from her list, still readable for Bo, where nobody can be added.
  await callAs(await tokenOfNumber(ada.mobile.e164), 'PUT', `/workspace/workspaces/${workspaceId}/archive`);
  await expect(conversationRow(ada.page, group)).toHaveCount(0, LIVE);
  await bo.page.getByRole('button', { name: 'View details' }).click();
  await expect(bo.page.getByTestId('member-list')).toBeVisible();
  await expect(bo.page.getByRole('button', { name: 'Add member' })).toHaveCount(0);
  await expect(conversationRow(bo.page, group)).toBeVisible();

  await ada.context.close();
  await bo.context.close();
});

test('a member added while their conversation list is loading sees the group, and keeps it once the list is loaded again', async ({ browser }) => {
  const ada = await signedInPerson(browser, 'Ada', 'Adds');
  const bo = await signedInPerson(browser, 'Bo', 'Loading');
  await bo.page.getByRole('tab', { name: /Groups/ }).click();
  const group = unique('Late news');

  // Bo's next list load is answered by the services at once, but the answer is held back until
  // the group exists: it is older than the event that tells him of it.
  const isList = (url: string) => new URL(url).pathname.endsWith('/workspace/workspaces');
  const listUrl = (url: URL) => isList(url.href);
  let release: () => void = () => undefined;
  const held = new Promise<void>((resolve) => (release = resolve));
  let answered: () => void = () => undefined;
  const loading = new Promise<void>((resolve) => (answered = resolve));
  let heldRequest: Request | undefined;
  await bo.page.route(
    listUrl,
    async (route) => {
      if (heldRequest || route.request().method() !== 'GET') return route.fallback();
      heldRequest = route.request();
      const response = await route.fetch();
      answered();
      await held;
      await route.fulfill({ response }).catch(() => undefined); // Bo's page may have given up on it.
    },
  );
  // The new connection has Bo's list loaded again.
  await connectAtServices(ada, bo);
  await loading;
  const laterLoad = bo.page.waitForResponse(
    (response) => isList(response.url()) && response.request().method() === 'GET' && response.request() !== heldRequest && response.ok(),
  );
  await groupAtServices(ada, group, [bo]);
  await expect(conversationRow(bo.page, group)).toBeVisible(LIVE);

  release();
  await laterLoad;
  await expect(conversationRow(bo.page, group)).toBeVisible();
  await bo.page.unroute(listUrl);

  await ada.context.close();
  await bo.context.close();
});
