// Conversations against the real services and hub, where time and the connection get in the way: a
// quick second Enter, a hub that drops while the other side edits and deletes, one read-marker update
// per open, and the opening position on a slow machine.
import { expect, test, type BrowserContext, type Page, type WebSocketRoute } from '@playwright/test';
import {
  AVERY,
  JORDAN,
  LIVE,
  MORGAN,
  bubble,
  composer,
  deleteAs,
  directWorkspace,
  editAs,
  fullName,
  latestMessages,
  openAs,
  openConversation,
  reactAs,
  sendAs,
  unique,
} from '../support/conversations';

test.describe.configure({ timeout: 120000 });

test('a second Enter within the send debounce empties the composer at once; what is typed next stays', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, JORDAN);
  const avery = await openAs(browser, AVERY);
  const jordan = await openAs(browser, JORDAN);
  await openConversation(avery.page, fullName(JORDAN));
  await openConversation(jordan.page, fullName(AVERY));

  const first = unique('First thought');
  const second = unique('Second thought');
  const third = unique('Still typing');
  await composer(avery.page).fill(first);
  await composer(avery.page).press('Enter');
  // Straight after: the press lands within the debounce and its text goes out a second later, while
  // the next words are typed into the emptied composer.
  await composer(avery.page).fill(second);
  await composer(avery.page).press('Enter');
  await avery.page.keyboard.type(third);
  await expect(composer(avery.page)).toHaveValue(third);

  await expect(bubble(jordan.page, second)).toBeVisible(LIVE);
  await expect(bubble(jordan.page, first)).toHaveCount(1);
  await expect(composer(avery.page)).toHaveValue(third);
  const stored = (await latestMessages(AVERY, workspaceId)).map((m) => m.content);
  expect(stored.slice(0, 2)).toEqual([second, first]);
  expect(stored).not.toContain(third);
  await composer(avery.page).fill('');

  await avery.context.close();
  await jordan.context.close();
});

/** The hub's WebSocket of a context, passed through a route that can swallow what the hub sends. */
async function interruptibleHub(context: BrowserContext) {
  const sockets: WebSocketRoute[] = [];
  let swallowing = false;
  await context.routeWebSocket(/\/realtime\/hub/, (page) => {
    const hub = page.connectToServer();
    sockets.push(page);
    page.onMessage((message) => hub.send(message));
    hub.onMessage((message) => {
      if (!swallowing) page.send(message);
    });
    page.onClose((code, reason) => void hub.close({ code, reason }));
    hub.onClose((code, reason) => void page.close({ code, reason }));
  });
  return {
    connections: () => sockets.length,
    /** From now on the page hears nothing from the hub, as on a connection that died silently. */
    goDeaf: () => {
      swallowing = true;
    },
    /** The dead connection is noticed: closed abnormally, so the hub client reconnects by itself. */
    drop: async () => {
      swallowing = false;
      await sockets.at(-1)?.close({ code: 4000, reason: 'dropped' });
    },
  };
}

test('after the hub reconnects, edits and deletions made meanwhile show although nothing new was sent', async ({ browser }) => {
  const workspaceId = await directWorkspace(MORGAN, JORDAN);
  const kept = await sendAs(MORGAN, workspaceId, unique('To be corrected'));
  const removed = await sendAs(MORGAN, workspaceId, unique('Sent by mistake'));
  const last = await sendAs(MORGAN, workspaceId, unique('The last word'));
  let hub!: Awaited<ReturnType<typeof interruptibleHub>>;
  const jordan = await openAs(browser, JORDAN, undefined, async (context) => {
    hub = await interruptibleHub(context);
  });
  await openConversation(jordan.page, fullName(MORGAN));
  for (const message of [kept, removed, last]) await expect(bubble(jordan.page, message.content)).toBeVisible(LIVE);
  await expect.poll(() => hub.connections(), LIVE).toBeGreaterThan(0);

  hub.goDeaf();
  const corrected = unique('Corrected');
  await editAs(MORGAN, workspaceId, kept.message_id, corrected);
  await deleteAs(MORGAN, workspaceId, removed.message_id);
  const connections = hub.connections();
  await hub.drop();
  await expect.poll(() => hub.connections(), { ...LIVE, message: 'the hub client reconnects' }).toBeGreaterThan(connections);

  await expect(bubble(jordan.page, corrected)).toBeVisible(LIVE);
  await expect(bubble(jordan.page, corrected).getByText(/^Edited /)).toBeVisible();
  await expect(bubble(jordan.page, removed.content)).toHaveCount(0);
  await expect(bubble(jordan.page, kept.content)).toHaveCount(0);
  await expect(bubble(jordan.page, last.content)).toBeVisible();

  await jordan.context.close();
});

test('opening a conversation with a new message and a new reaction moves the read marker once, on a slow machine too', async ({ browser }) => {
  const workspaceId = await directWorkspace(AVERY, MORGAN);
  const mine = await sendAs(AVERY, workspaceId, unique('Shall we meet?'));
  await reactAs(MORGAN, workspaceId, mine.message_id, 'love');
  const text = unique('Read me once');
  await sendAs(MORGAN, workspaceId, text);

  const updates: string[] = [];
  const avery = await openAs(browser, AVERY, undefined, async (context) => {
    context.on('request', (request) => {
      if (request.method() === 'PUT' && /\/workspaces\/[^/]+\/bookmark\//.test(request.url())) updates.push(request.url());
    });
  });
  const cdp = await avery.context.newCDPSession(avery.page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 6 });
  const openingPull = avery.page.waitForResponse((response) => response.url().includes(`/workspaces/${workspaceId}/messages/latest`) && response.url().includes('last_pulled_at'));
  await openConversation(avery.page, fullName(MORGAN));
  await expect(bubble(avery.page, text)).toBeVisible(LIVE);
  await openingPull;
  await expect.poll(() => updates.length, LIVE).toBeGreaterThan(0);
  // Nothing announces that no second update is coming: give the second-after-opening trigger its
  // time (on the throttled clock) and look again.
  await avery.page.waitForTimeout(3000);
  expect(updates).toEqual([expect.stringContaining(`/workspaces/${workspaceId}/bookmark/`)]);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });

  await avery.context.close();
});

async function atNewest(page: Page): Promise<boolean> {
  return page
    .getByTestId('timeline')
    .locator('[data-virtuoso-scroller]')
    .evaluate((scroller) => scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight <= 2);
}

test('on a slow machine, opening lands at the newest message and stays there while rows settle and the opening pull brings more', async ({
  browser,
}) => {
  const workspaceId = await directWorkspace(MORGAN, JORDAN);
  const batch = unique('Paragraph');
  const paragraph = (i: number) => `${batch} ${i}\n${'A long line of careful words that wraps. '.repeat(1 + (i % 7))}\n${'-\n'.repeat(i % 4)}end ${i}`;
  for (let i = 1; i <= 24; i += 1) await sendAs(MORGAN, workspaceId, paragraph(i));
  // A card whose preview arrives after the first layout, a few messages before the newest.
  await sendAs(MORGAN, workspaceId, 'https://www.example.com');
  await sendAs(MORGAN, workspaceId, paragraph(25));

  let hub!: Awaited<ReturnType<typeof interruptibleHub>>;
  const { context, page } = await openAs(browser, JORDAN, undefined, async (context) => {
    hub = await interruptibleHub(context);
  });
  await expect.poll(() => hub.connections(), LIVE).toBeGreaterThan(0);
  // Two more arrive unheard, so only the opening pull brings them, and it answers late.
  hub.goDeaf();
  await sendAs(MORGAN, workspaceId, paragraph(26));
  const newest = unique('The newest of all');
  await sendAs(MORGAN, workspaceId, `${newest}\n${'and a few more lines\n'.repeat(3)}`);
  await page.route(/\/messages\/latest\?.*last_pulled_at=/, async (route) => {
    await new Promise((resolve) => setTimeout(resolve, 2500));
    await route.continue();
  });

  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 6 });
  await openConversation(page, fullName(MORGAN));
  await expect(bubble(page, newest)).toBeVisible(LIVE);
  await expect(page.getByRole('button', { name: 'Open https://www.example.com' }).last()).toContainText('Example Domain', LIVE);
  await expect.poll(() => atNewest(page), { ...LIVE, message: 'the timeline rests at its end' }).toBe(true);
  await expect(bubble(page, newest)).toBeInViewport({ ratio: 1 });
  await expect(page.getByRole('button', { name: 'Scroll to newest message' })).toHaveCount(0);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });

  await context.close();
});
