// The conversation pane against the real services: what message text becomes (cards, links, plain
// text), the draft of each conversation across switches and a reload, and the way back to the newest
// message after scrolling up.
import { expect, test } from '@playwright/test';
import { AVERY, JORDAN, MORGAN, bubble, composer, directWorkspace, fullName, openAs, openConversation, sendAs } from '../support/conversations';

const LIVE = { timeout: 20000 };
const unique = (text: string): string => `${text} ${Math.random().toString(36).slice(2, 8)}`;

test.describe.configure({ timeout: 120000 });

test('a lone link is a card, links in words are anchors, a lone phone number dials, markup stays text', async ({ browser }) => {
  const workspaceId = await directWorkspace(MORGAN, JORDAN);
  const { context, page } = await openAs(browser, JORDAN);
  await openConversation(page, fullName(MORGAN));

  const tag = unique('tag');
  const inWords = `see https://example.org/estate-planning-checklist before ${tag}`;
  const sentence = `call 202-555-0143 about ${tag}`;
  const markup = `<img src=x onerror="window.__hit=1"> & <b>${tag}</b>`;
  await sendAs(MORGAN, workspaceId, 'https://www.example.com');
  await sendAs(MORGAN, workspaceId, inWords);
  await sendAs(MORGAN, workspaceId, '202-555-0143');
  await sendAs(MORGAN, workspaceId, sentence);
  await sendAs(MORGAN, workspaceId, markup);
  await sendAs(MORGAN, workspaceId, `javascript:alert(1) ${tag}`);

  // The preview of the one link, not its text; a click opens the address outside the application.
  const card = page.getByRole('button', { name: 'Open https://www.example.com' }).last();
  await expect(card).toContainText('Example Domain', LIVE);
  await expect(card).toContainText('https://www.example.com');
  await context.route('https://www.example.com/', (route) => route.fulfill({ contentType: 'text/plain', body: 'outside' }));
  const opened = context.waitForEvent('page');
  await card.click();
  const outside = await opened;
  await outside.waitForLoadState();
  expect(outside.url()).toBe('https://www.example.com/');

  await expect(bubble(page, inWords).getByRole('link', { name: 'https://example.org/estate-planning-checklist' })).toHaveAttribute(
    'href',
    'https://example.org/estate-planning-checklist',
  );
  const alone = page.locator('[data-message-id]').filter({ has: page.getByRole('link', { name: '202-555-0143', exact: true }) });
  await expect(alone.last().getByRole('link')).toHaveAttribute('href', 'tel://+12025550143');
  await expect(bubble(page, sentence).getByRole('link')).toHaveCount(0);

  const shown = bubble(page, `<b>${tag}</b>`);
  await expect(shown).toContainText(markup);
  await expect(shown.locator('img, b')).toHaveCount(0);
  expect(await page.evaluate(() => (window as { __hit?: number }).__hit)).toBeUndefined();
  await expect(bubble(page, `javascript:alert(1) ${tag}`).getByRole('link')).toHaveCount(0);

  await context.close();
});

test('each conversation keeps its own draft across switches and a reload', async ({ browser }) => {
  const { context, page } = await openAs(browser, JORDAN);
  const forMorgan = unique('Half a thought for Morgan');
  const forAvery = unique('Something for Avery');

  await openConversation(page, fullName(MORGAN));
  await composer(page).fill(forMorgan);
  await openConversation(page, fullName(AVERY));
  await expect(composer(page)).toHaveValue('');
  await composer(page).fill(forAvery);
  await openConversation(page, fullName(MORGAN));
  await expect(composer(page)).toHaveValue(forMorgan);

  await page.reload();
  await openConversation(page, fullName(AVERY));
  await expect(composer(page)).toHaveValue(forAvery);
  await openConversation(page, fullName(MORGAN));
  await expect(composer(page)).toHaveValue(forMorgan);
  await composer(page).fill('');

  await context.close();
});

test('scrolled up, a button leads back to the newest message; at the newest, new messages come into view', async ({ browser }) => {
  const workspaceId = await directWorkspace(MORGAN, JORDAN);
  const batch = unique('Line');
  for (let i = 1; i <= 30; i += 1) await sendAs(MORGAN, workspaceId, `${batch} ${i}`);

  const { context, page } = await openAs(browser, JORDAN);
  await openConversation(page, fullName(MORGAN));
  const newest = bubble(page, `${batch} 30`);
  await expect(newest).toBeInViewport(LIVE);
  const toNewest = page.getByRole('button', { name: 'Scroll to newest message' });
  await expect(toNewest).toHaveCount(0);

  const timeline = page.getByTestId('timeline').locator('[data-virtuoso-scroller]');
  await timeline.hover();
  const top = page.getByText('There are no older messages.');
  await expect(async () => {
    await page.mouse.wheel(0, -3000);
    await expect(top).toBeInViewport({ timeout: 500 });
  }).toPass(LIVE);
  await expect(newest).not.toBeInViewport();
  await toNewest.click();
  await expect(newest).toBeInViewport();
  await expect(toNewest).toHaveCount(0);

  const next = unique('One more');
  await sendAs(MORGAN, workspaceId, next);
  await expect(bubble(page, next)).toBeInViewport(LIVE);

  await context.close();
});
