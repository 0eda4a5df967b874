// Two people in one conversation: the demo accounts (their direct conversations come with the demo
// seed), each in a browser context of its own, and the workspace service called as one of them.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { expect, type Browser, type BrowserContext, type Locator, type Page } from '@playwright/test';
import { signInWithCode } from '../../support/app.mjs';
import { callAs } from './api';
import { ENV, required } from './environment';
import { appUrl } from './flows';

export interface DemoUser {
  userId: string;
  e164: string;
  firstName: string;
  lastName: string;
}

export const AVERY: DemoUser = { userId: 'demo00000000000000000001', e164: '+12015550100', firstName: 'Avery', lastName: 'Stone' };
export const JORDAN: DemoUser = { userId: 'demo00000000000000000002', e164: '+12015550101', firstName: 'Jordan', lastName: 'Reyes' };
export const MORGAN: DemoUser = { userId: 'demo00000000000000000003', e164: '+12015550102', firstName: 'Morgan', lastName: 'Okafor' };

export const fullName = (user: DemoUser): string => `${user.firstName} ${user.lastName}`;

/** Live steps cross the hub and the other browser: generous on a loaded machine, still bounded. */
export const LIVE = { timeout: 20000 };

/** Texts of this run only: the demo conversations outlive a test. */
export const unique = (text: string): string => `${text} ${Math.random().toString(36).slice(2, 8)}`;

interface TokenSet {
  access_token: string;
  expires_in: number;
  refresh_token: string;
}

// One texted code per account and run: the services allow only a few codes per number in 15 minutes,
// and a worker that restarts after a failure starts with empty memory, so the sets are kept on disk
// beside the run's outbox too.
const tokenSets = new Map<string, Promise<TokenSet>>();
const keptSets = (): string => path.join(path.dirname(required(ENV.outbox)), 'demo-token-sets.json');

function readKept(): Record<string, TokenSet> {
  return existsSync(keptSets()) ? (JSON.parse(readFileSync(keptSets(), 'utf8')) as Record<string, TokenSet>) : {};
}

async function signIn(user: DemoUser): Promise<TokenSet> {
  const kept = readKept()[user.e164];
  if (kept) return kept;
  const set = (await signInWithCode({ url: required(ENV.servicesUrl), outbox: required(ENV.outbox) }, user.e164)) as TokenSet;
  writeFileSync(keptSets(), JSON.stringify({ ...readKept(), [user.e164]: set }));
  return set;
}

function tokenSetOf(user: DemoUser): Promise<TokenSet> {
  let set = tokenSets.get(user.e164);
  if (!set) {
    set = signIn(user);
    tokenSets.set(user.e164, set);
  }
  return set;
}

export async function tokenOf(user: DemoUser): Promise<string> {
  return (await tokenSetOf(user)).access_token;
}

/**
 * A context signed in as `user` (the stored token set a sign-in leaves, written before the first load
 * only, so that a reload keeps what the app wrote since) with "/workspaces" open.
 */
export async function openAs(
  browser: Browser,
  user: DemoUser,
  viewport = { width: 1280, height: 800 },
  beforeLoad?: (context: BrowserContext) => Promise<void>,
): Promise<{ context: BrowserContext; page: Page }> {
  const set = await tokenSetOf(user);
  const context = await browser.newContext({ viewport });
  await beforeLoad?.(context);
  await context.addInitScript((stored) => {
    if (localStorage.getItem('access_token')) return;
    localStorage.setItem('access_token', stored.access_token);
    localStorage.setItem('expires_in', String(stored.expires_in));
    localStorage.setItem('refresh_token', stored.refresh_token);
    localStorage.setItem('issued_at', new Date().toString());
    localStorage.setItem('tos_valid', 'true');
  }, set);
  const page = await context.newPage();
  await page.goto(appUrl('/workspaces'));
  await expect(page).toHaveURL(/\/workspaces$/);
  return { context, page };
}

// ---- the workspace service, as one of the users

interface WorkspaceRecord {
  workspace_id: string;
  is_direct?: boolean;
  hidden?: boolean;
}

interface MessageRecord {
  message_id: string;
  content: string;
}

const ws = (route: string): string => `/workspace${route}`;

/** The direct conversation of `user` with `other`. */
export async function directWorkspace(user: DemoUser, other: DemoUser): Promise<string> {
  const found = (await callAs(await tokenOf(user), 'GET', ws(`/workspaces/direct-with/${other.userId}`))) as WorkspaceRecord[];
  const direct = found.find((workspace) => workspace.is_direct);
  if (!direct) throw new Error(`${user.firstName} has no direct conversation with ${other.firstName}`);
  return direct.workspace_id;
}

export async function sendAs(user: DemoUser, workspaceId: string, content: string): Promise<MessageRecord> {
  return (await callAs(await tokenOf(user), 'POST', ws(`/workspaces/${workspaceId}/messages`), {
    content,
    date_sent: new Date().toISOString(),
  })) as MessageRecord;
}

export async function editAs(user: DemoUser, workspaceId: string, messageId: string, content: string): Promise<void> {
  await callAs(await tokenOf(user), 'PUT', ws(`/workspaces/${workspaceId}/messages/${messageId}`), { content });
}

export async function deleteAs(user: DemoUser, workspaceId: string, messageId: string): Promise<void> {
  await callAs(await tokenOf(user), 'DELETE', ws(`/workspaces/${workspaceId}/messages/${messageId}`));
}

export async function reactAs(user: DemoUser, workspaceId: string, messageId: string, type: string): Promise<void> {
  await callAs(await tokenOf(user), 'POST', ws(`/workspaces/${workspaceId}/messages/${messageId}/reaction/${type}`));
}

export async function hideAs(user: DemoUser, workspaceId: string, hidden: boolean): Promise<void> {
  await callAs(await tokenOf(user), 'PUT', ws(`/workspaces/${workspaceId}/hide`), { hidden });
}

/** The user's unread-message elements of one workspace. */
export async function unreadCount(user: DemoUser, workspaceId: string): Promise<number> {
  const unread = (await callAs(await tokenOf(user), 'GET', ws('/workspaces/unread-messages'))) as { workspace_id: string }[];
  return unread.filter((element) => String(element.workspace_id) === workspaceId).length;
}

export async function latestMessages(user: DemoUser, workspaceId: string): Promise<MessageRecord[]> {
  const page = (await callAs(await tokenOf(user), 'GET', ws(`/workspaces/${workspaceId}/messages/latest?limit=50`))) as {
    messages: MessageRecord[];
  };
  return page.messages;
}

// ---- the screens

/** The list row of a conversation, by its display name. */
export function conversationRow(page: Page, name: string): Locator {
  return page.getByTestId('workspace-row').filter({ hasText: name });
}

export async function openConversation(page: Page, name: string): Promise<void> {
  await conversationRow(page, name).click();
  await expect(composer(page)).toBeVisible();
}

export const composer = (page: Page): Locator => page.getByPlaceholder('Type message here...');

/** The timeline's message holding `text` (its bubble, time, chips and hover actions). */
export function bubble(page: Page, text: string): Locator {
  return page.locator('[data-message-id]').filter({ hasText: text });
}

export async function sendFromComposer(page: Page, text: string): Promise<void> {
  await composer(page).fill(text);
  await composer(page).press('Enter');
  await expect(composer(page)).toHaveValue('');
}

/** Opens the hover action of a message: "Message Reactions" or "Message Actions". */
export async function messageAction(page: Page, text: string, action: 'Message Reactions' | 'Message Actions'): Promise<void> {
  const message = bubble(page, text);
  await message.hover();
  await message.getByRole('button', { name: action }).click();
}
