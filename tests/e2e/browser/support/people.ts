// People on fresh numbers: accounts made at the services, pages signed in through the screens, and the
// people service called as one of them (invitations answered "elsewhere" while a page is open).
import { expect, type Browser, type BrowserContext, type Locator, type Page } from '@playwright/test';
import { textedInvitations } from '../../support/app.mjs';
import { callAs, createAccount, signInElsewhere } from './api';
import { ENV, required } from './environment';
import { acceptTerms, signInThroughScreens } from './flows';
import { freshNumber } from './numbers';

export interface Person {
  first: string;
  last: string;
  mobile: { e164: string; national: string };
}

export const nameOf = (person: Person): string => `${person.first} ${person.last}`;

/** A new account whose page is signed in through the screens (the terms accepted) on "/workspaces". */
export async function signedInPerson(browser: Browser, first: string, last: string): Promise<Person & { context: BrowserContext; page: Page }> {
  const mobile = freshNumber();
  await createAccount(mobile.e164, first, last);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await signInThroughScreens(page, mobile);
  await acceptTerms(page);
  return { first, last, mobile, context, page };
}

export async function openPeople(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Connections', exact: true }).click();
  await expect(page).toHaveURL(/\/people$/);
}

/** "Invite Member" on the People page, with the contact name (may be empty) and the number. */
export async function inviteFromScreen(page: Page, contactName: string, national: string): Promise<void> {
  await openPeople(page);
  await page.getByRole('button', { name: 'Invite Member' }).click();
  const dialog = page.getByRole('dialog', { name: 'Invite Member' });
  await dialog.getByPlaceholder('Contact Name (Optional)').fill(contactName);
  await dialog.getByPlaceholder('Enter Mobile Number').fill(national);
  await dialog.getByRole('button', { name: 'Send Invitation' }).click();
}

export const texted = (e164: string): { text: string; invitation_id?: unknown }[] => textedInvitations(required(ENV.outbox), e164);

export const connectionRow = (page: Page, name: string): Locator => page.getByTestId('connection-row').filter({ hasText: name });

// ---- the people service, as one of them

const tokens = new Map<string, Promise<string>>();

/** One sign-in at the services per number and run (a texted code each). */
export function tokenOfNumber(e164: string): Promise<string> {
  let token = tokens.get(e164);
  if (!token) {
    token = signInElsewhere(e164);
    tokens.set(e164, token);
  }
  return token;
}

export async function invitationsOf(e164: string): Promise<{ sent: { invitation_id: number; mobile_number?: string }[]; received: { invitation_id: number }[] }> {
  return (await callAs(await tokenOfNumber(e164), 'GET', '/mgmt/invitations')) as {
    sent: { invitation_id: number; mobile_number?: string }[];
    received: { invitation_id: number }[];
  };
}

/** An account at the services only: it never opens a page. */
export async function personAtServices(first: string, last: string): Promise<Person> {
  const mobile = freshNumber();
  await createAccount(mobile.e164, first, last);
  return { first, last, mobile };
}

export async function userIdOf(person: Person): Promise<string> {
  const profile = (await callAs(await tokenOfNumber(person.mobile.e164), 'GET', '/mgmt/user-profiles/me')) as { user_id: string };
  return String(profile.user_id);
}

/**
 * `owner` makes a group at the services and adds `members` (connections of theirs) to it; a member
 * adding is asking, and waits for the owner.
 */
export async function groupAtServices(owner: Person, name: string, members: Person[], readOnly = false): Promise<string> {
  const token = await tokenOfNumber(owner.mobile.e164);
  const created = (await callAs(token, 'POST', '/workspace/workspaces', readOnly ? { name, read_only: true } : { name })) as { workspace_id: string };
  await addToGroupAtServices(owner, created.workspace_id, members);
  return String(created.workspace_id);
}

/** `by` adds `members` to the group: at once when `by` owns it, as requests to the owner otherwise. */
export async function addToGroupAtServices(by: Person, workspaceId: string, members: Person[]): Promise<void> {
  const ids = await Promise.all(members.map(userIdOf));
  await callAs(await tokenOfNumber(by.mobile.e164), 'POST', `/workspace/workspaces/${workspaceId}/additional-users`, ids);
}

/** `from` invites `to` by number and `to` accepts, both at the services: they are connected. */
export async function connectAtServices(from: Person, to: Person): Promise<void> {
  const sent = (await callAs(await tokenOfNumber(from.mobile.e164), 'POST', '/mgmt/v2/invitations/mobile-number', {
    mobile_number: to.mobile.e164,
    first_name: to.first,
    last_name: to.last,
  })) as { invitation_id: number };
  await callAs(await tokenOfNumber(to.mobile.e164), 'PUT', `/mgmt/v2/invitations/${sent.invitation_id}`, { decision: 'Accepted' });
}

