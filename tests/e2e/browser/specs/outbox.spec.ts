// The outbox of changes the services have not confirmed: what is done offline outlives a restart made
// while the services are still out of reach, what cancels out never reaches them, one refused change
// holds back none of the others, a create whose answer was lost (or comes after the hub announced the
// entry) is stored and shown once, and a note too big for local storage is kept and stored beside an
// edit of another note.
import { expect, test, type Page, type Route } from '@playwright/test';
import { callAs, signInElsewhere } from '../support/api';
import { ENV, required } from '../support/environment';
import { appUrl, signInNewAccount } from '../support/flows';
import { recordHubEvents, type HubEvents } from '../support/hubEvents';
import { journal } from '../support/outboxJournal';

interface StoredEntry {
  password_id: string;
  name?: string;
}

interface StoredNote {
  note_id: string;
  name?: string | null;
  content?: string | null;
}

const rows = (page: Page) => page.getByTestId('password-row');
const row = (page: Page, title: string) => rows(page).filter({ has: page.getByText(title, { exact: true }) });
const services = () => `${required(ENV.servicesUrl)}/**`;

async function openPasswordsWithExamples(page: Page): Promise<{ e164: string }> {
  const mobile = await signInNewAccount(page, 'Olive', 'Outbox');
  await openVaultTab(page, 'Passwords');
  await page.getByRole('button', { name: 'Get Started with Passwords' }).click();
  await expect(rows(page).first()).toBeVisible();
  return mobile;
}

async function openVaultTab(page: Page, tab: 'Passwords' | 'Notes'): Promise<void> {
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Vault' }).click();
  await page.getByRole('tab', { name: tab }).click();
}

async function createPassword(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name: 'Create Password' }).click();
  await page.getByLabel('Name', { exact: true }).fill(name);
  await page.getByPlaceholder('Enter Password').fill(`${name}-secret`);
  await page.getByRole('button', { name: 'Save Password' }).click();
  await expect(page.getByTestId('password-view-title')).toHaveText(name);
}

async function deleteSelectedPassword(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Edit Details' }).click();
  await page.getByRole('button', { name: 'Delete Password' }).click();
  await page.getByRole('dialog', { name: 'Are you sure?' }).getByRole('button', { name: 'Delete' }).click();
}

/** Reloads with the services out of reach (the page itself still loads), as a restart while offline. */
async function restartWithoutServices(page: Page): Promise<void> {
  await page.context().route(services(), (route) => route.abort('internetdisconnected'));
  await page.context().setOffline(false);
  await page.reload();
}

/** The services come back; the browser's online event tells the page. */
async function servicesBack(page: Page): Promise<void> {
  await page.context().unroute(services());
  await page.context().setOffline(true);
  await page.context().setOffline(false);
}

/** Where a kind's creates go and how the hub announces what they stored. */
const PASSWORD_CREATES = { url: '**/passwords/passwords', event: 'password-created' };
const NOTE_SAVES = { url: '**/notes/notes/sync', event: 'note-created' };

/** The hub has told the page of a stored record named `name` (events carry one record or a list). */
const announced = (hub: HubEvents, event: string, name: string) => () =>
  hub.named(event).some((payload) => [payload].flat().some((record) => (record as { name?: unknown } | null)?.name === name));

/**
 * Holds the answer to each create of a record named `name` until the hub has announced the stored
 * record to the page and the test lets the answer go: the order in which a slow answer meets a fast hub.
 * A create sent while the services are out of reach waits for the hub too, so none slips past.
 */
async function answerAfterAnnouncement(
  page: Page,
  hub: HubEvents,
  name: string,
  { url, event } = PASSWORD_CREATES,
): Promise<{ announced: Promise<void>; release: () => void }> {
  let release: () => void = () => undefined;
  const released = new Promise<void>((resolve) => (release = resolve));
  let heard: () => void = () => undefined;
  const heardOf = new Promise<void>((resolve) => (heard = resolve));
  await page.route(url, async (route: Route) => {
    const request = route.request();
    if (request.method() !== 'POST' || !(request.postData() ?? '').includes(JSON.stringify(name))) return route.fallback();
    await hub.until(hub.connected);
    const response = await route.fetch();
    await hub.until(announced(hub, event, name));
    heard();
    await released;
    await route.fulfill({ response });
  });
  return { announced: heardOf, release };
}

/** The account's entries as the service holds them, read through a sign-in of its own (made once per test). */
function storedEntriesOf(e164: string): () => Promise<StoredEntry[]> {
  let token: Promise<string> | undefined;
  return async () => (await callAs(await (token ??= signInElsewhere(e164)), 'GET', '/passwords/passwords')) as StoredEntry[];
}

test('an offline delete is kept across a restart made while still offline, and sent once back', async ({ page, context }) => {
  const storedEntries = storedEntriesOf((await openPasswordsWithExamples(page)).e164);
  const name = (await rows(page).first().innerText()).trim().split('\n').pop() ?? '';
  expect(name).not.toBe('');

  await context.setOffline(true);
  await row(page, name).click();
  await deleteSelectedPassword(page);
  await expect(row(page, name)).toHaveCount(0);
  await expect.poll(async () => (await journal(page)).map((entry) => entry.action)).toEqual(['delete']);

  await restartWithoutServices(page);
  await openVaultTab(page, 'Passwords');
  expect((await storedEntries()).some((entry) => entry.name === name)).toBe(true);

  await servicesBack(page);
  await expect.poll(async () => (await storedEntries()).some((entry) => entry.name === name)).toBe(false);
  await expect(rows(page).first()).toBeVisible();
  await expect(row(page, name)).toHaveCount(0);
  await expect.poll(() => journal(page)).toEqual([]);
});

test('an entry created and deleted offline never reaches the service, across a restart too', async ({ page, context }) => {
  const hub = recordHubEvents(page);
  const storedEntries = storedEntriesOf((await openPasswordsWithExamples(page)).e164);
  const sent: string[] = [];
  // Those that reached the service: attempts while it was out of reach fail.
  page.on('requestfinished', (request) => {
    if (request.url().includes('/passwords/passwords') && request.method() !== 'GET') sent.push(`${request.method()} ${request.url()}`);
  });
  await context.setOffline(true);
  await createPassword(page, 'Fleeting');
  await createPassword(page, 'Kept');
  await row(page, 'Fleeting').click();
  await deleteSelectedPassword(page);
  await expect(row(page, 'Fleeting')).toHaveCount(0);
  await expect.poll(async () => (await journal(page)).map((entry) => entry.action)).toEqual(['create']);

  await restartWithoutServices(page);
  await openVaultTab(page, 'Passwords');
  // Shown from the outbox although neither the list nor the own profile could be fetched.
  await expect(row(page, 'Kept')).toContainText('Pending');
  const answer = await answerAfterAnnouncement(page, hub, 'Kept');
  await servicesBack(page);
  // Announced, its answer still on the way: the stored entry takes the place of the pending one.
  await answer.announced;
  await expect(row(page, 'Kept')).toHaveCount(1);
  await expect(row(page, 'Kept')).not.toContainText('Pending');
  answer.release();
  await expect.poll(() => journal(page)).toEqual([]);
  const stored = (await storedEntries()).map((entry) => entry.name);
  expect(stored).toContain('Kept');
  expect(stored).not.toContain('Fleeting');
  expect(sent.filter((request) => request.startsWith('POST'))).toHaveLength(1);
  expect(sent.filter((request) => request.startsWith('DELETE'))).toEqual([]);
});

test('one refused entry of several made offline is reported; the others are stored, each sent once', async ({ page, context }) => {
  const storedEntries = storedEntriesOf((await openPasswordsWithExamples(page)).e164);
  const creates: string[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/passwords/passwords') && request.method() === 'POST') creates.push(request.postData() ?? '');
  });
  await context.setOffline(true);
  await createPassword(page, 'First Offline');
  // A name over the service's 64 KiB field limit: refused, and no retry can change that.
  const tooLong = `Too Long ${'x'.repeat(70 * 1024)}`;
  await createPassword(page, tooLong);
  await createPassword(page, 'Third Offline');
  await context.setOffline(false);

  await expect(page.getByText('Password Not Saved')).toBeVisible();
  await expect(row(page, 'First Offline')).not.toContainText('Pending');
  await expect(row(page, 'Third Offline')).not.toContainText('Pending');
  await expect.poll(() => journal(page)).toEqual([]);
  const stored = (await storedEntries()).map((entry) => entry.name);
  expect(stored).toEqual(expect.arrayContaining(['First Offline', 'Third Offline']));
  expect(stored).not.toContain(tooLong);
  expect(creates).toHaveLength(3);
});

test('a create whose answer was lost is retried and stored once', async ({ page }) => {
  const hub = recordHubEvents(page);
  const storedEntries = storedEntriesOf((await openPasswordsWithExamples(page)).e164);
  await hub.until(hub.connected);
  let attempts = 0;
  let release: () => void = () => undefined;
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.route('**/passwords/passwords', async (route: Route) => {
    if (route.request().method() !== 'POST') return route.fallback();
    attempts += 1;
    if (attempts > 1) {
      await released;
      return route.continue();
    }
    // The service stores it, but the answer never arrives.
    const request = route.request();
    await fetch(request.url(), { method: 'POST', headers: await request.allHeaders(), body: request.postData() });
    return route.abort('connectionreset');
  });
  await createPassword(page, 'Answer Lost');
  // Only the hub has told the page of the stored entry: it is shown once, as stored, before any answer.
  await hub.until(announced(hub, 'password-created', 'Answer Lost'));
  await expect(row(page, 'Answer Lost')).toHaveCount(1);
  await expect(row(page, 'Answer Lost')).not.toContainText('Pending');
  release();
  await expect.poll(() => attempts, { timeout: 15000 }).toBe(2);
  await expect.poll(() => journal(page)).toEqual([]);
  await expect(row(page, 'Answer Lost')).toHaveCount(1);
  expect((await storedEntries()).filter((entry) => entry.name === 'Answer Lost')).toHaveLength(1);
});

test('an entry saved online whose answer comes after the hub announced it is shown once', async ({ page }) => {
  const hub = recordHubEvents(page);
  const storedEntries = storedEntriesOf((await openPasswordsWithExamples(page)).e164);
  const answer = await answerAfterAnnouncement(page, hub, 'Slow Answer');
  await createPassword(page, 'Slow Answer');
  await answer.announced;
  await expect(row(page, 'Slow Answer')).toHaveCount(1);
  await expect(row(page, 'Slow Answer')).not.toContainText('Pending');
  // Still selected under the service's id.
  await expect(page.getByTestId('password-view-title')).toHaveText('Slow Answer');
  answer.release();
  await expect.poll(() => journal(page)).toEqual([]);
  await expect(row(page, 'Slow Answer')).toHaveCount(1);
  expect((await storedEntries()).filter((entry) => entry.name === 'Slow Answer')).toHaveLength(1);
});

test('a note made offline is shown once after a restart, the hub announcing it before its answer', async ({ page, context }) => {
  const hub = recordHubEvents(page);
  const mobile = await signInNewAccount(page, 'Nora', 'Note');
  await openVaultTab(page, 'Notes');
  await page.getByRole('button', { name: 'Get Started with Notes' }).click();
  await expect(page.getByRole('button', { name: 'Create Note' })).toBeVisible();
  const noteRow = page.getByTestId('note-row').filter({ hasText: 'Made Offline' });

  await context.setOffline(true);
  await page.getByRole('button', { name: 'Create Note' }).click();
  const editor = page.getByTestId('note-editor');
  await editor.getByPlaceholder('Title').fill('Made Offline');
  await editor.getByPlaceholder('Title').press('Tab');
  await expect.poll(async () => JSON.stringify(await journal(page))).toContain('Made Offline');

  await restartWithoutServices(page);
  await openVaultTab(page, 'Notes');
  await expect(noteRow).toHaveCount(1);
  await noteRow.click();
  const answer = await answerAfterAnnouncement(page, hub, 'Made Offline', NOTE_SAVES);
  await servicesBack(page);
  await answer.announced;
  await expect(noteRow).toHaveCount(1);
  // The open note stays open as the stored one.
  await expect(editor.getByPlaceholder('Title')).toHaveValue('Made Offline');
  answer.release();
  await expect.poll(() => journal(page)).toEqual([]);
  await expect(noteRow).toHaveCount(1);
  const stored = (await callAs(await signInElsewhere(mobile.e164), 'GET', '/notes/notes')) as StoredNote[];
  expect(stored.filter((note) => note.name === 'Made Offline')).toHaveLength(1);
});

test('a 6 MiB paste into a note and an edit of another note are both stored', async ({ page, context }) => {
  // Pasting and saving 6 MiB keeps the editor busy for tens of seconds on a loaded machine.
  test.slow();
  const mobile = await signInNewAccount(page, 'Paula', 'Paste');
  await openVaultTab(page, 'Notes');
  await page.getByRole('button', { name: 'Get Started with Notes' }).click();
  const noteRows = page.getByTestId('note-row');
  await expect(noteRows.nth(1)).toBeVisible();
  const editor = page.getByTestId('note-editor');

  await noteRows.nth(0).click();
  await editor.getByPlaceholder('Title').fill('Big Paste');
  await editor.getByPlaceholder('Title').press('Tab');
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(appUrl('/')).origin });
  // One long line: what is measured is the size kept and stored, not the editor's way with many paragraphs.
  const big = 'pasted text that repeats '.repeat(Math.ceil((6 * 1024 * 1024) / 25));
  await editor.getByTestId('note-body').click();
  await page.evaluate((text) => navigator.clipboard.writeText(text), big);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.press('ControlOrMeta+V');

  await noteRows.filter({ hasNotText: 'Big Paste' }).first().click();
  await editor.getByPlaceholder('Title').fill('Small Edit');
  await editor.getByPlaceholder('Title').press('Tab');

  const token = await signInElsewhere(mobile.e164);
  const stored = async () => (await callAs(token, 'GET', '/notes/notes')) as StoredNote[];
  await expect
    .poll(async () => (await stored()).map((note) => [note.name, (note.content ?? '').length > 6_000_000]), { timeout: 30000 })
    .toEqual(expect.arrayContaining([['Big Paste', true], ['Small Edit', false]]));
  await expect.poll(() => journal(page)).toEqual([]);
});
