// The Notes tab in Debian's Chromium with the services answered by the driver (route interception,
// no services process): the interface bundle as the product builds it, signed in with a stored token
// set. Each figure is printed next to a reference measured in the same run:
//  - opening the tab with 2,000 notes to the first painted row, next to opening it with 10;
//  - search, Enter to the one matching row painted, in 2,000 notes (goal p95 < 50 ms), next to 10;
//  - typing into a note of 20,000 words, key press to the next paint (goal p95 < 16 ms), next to the
//    same typing into a plain textarea holding the same words; and the saves the typing caused
//    (one per pause).
// usage: node bench/client/notes/driver.mjs [--chromium PATH] [--rounds N]
import { benchOptions, withBundleAndBrowser } from '../browserBench.mjs';
import { answerServices, median, ms, percentile, signedInVaultPage, tabFigures } from '../vaultTabBench.mjs';

const options = benchOptions(20);
const ROUNDS = options.rounds;
const NOTES = 2_000;
const FEW = 10;
const LONG_WORDS = 20_000;
const BURSTS = 4;
const KEYS_PER_BURST = 40;
const ME = { user_id: 'bench0000000000000000000b', first_name: 'Avery', last_name: 'Stone', role_id: 1 };

const words = (count, seed) => Array.from({ length: count }, (_, i) => `word${(i * 31 + seed) % 997}`).join(' ');
const paragraph = (text) => ({ type: 'paragraph', children: [{ text }] });

/** "Topic{i}" (4 digits) is in exactly one title; the bodies never hold it. */
function notes(count) {
  return Array.from({ length: count }, (_, i) => ({
    note_id: `n${i.toString(16).padStart(23, '0')}`,
    name: `Plans Topic${String(i).padStart(4, '0')}`,
    content: JSON.stringify([
      paragraph(`${words(30, i)}. visit www.site${i}.example/page soon.`),
      { type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: words(8, i + 1) }] }] },
      { type: 'check-list-item', checked: i % 2 === 0, children: [{ text: words(5, i + 2) }] },
    ]),
    date_created: '2026-11-01T08:00:00.000Z',
    date_last_updated: new Date(Date.UTC(2026, 10, 1) + i * 60_000).toISOString(),
  }));
}

/** 20,000 words in paragraphs of 50, the first one carrying the note's title. */
function longNote() {
  const paragraphs = Array.from({ length: LONG_WORDS / 50 }, (_, i) => paragraph(words(50, i)));
  return {
    note_id: 'nlong00000000000000000000',
    name: 'Long Topic9999',
    content: JSON.stringify(paragraphs),
    date_created: '2026-12-01T08:00:00.000Z',
    date_last_updated: '2026-12-15T08:00:00.000Z',
  };
}

function serve(context, list, saves) {
  return answerServices(context, ME, (request, pathname) => {
    if (pathname === '/notes/notes' && request.method() === 'GET') return list;
    if (pathname === '/notes/notes/sync') {
      saves.push(Date.now());
      return { ...request.postDataJSON(), date_last_updated: new Date().toISOString() };
    }
    return undefined;
  }, ['/photo']);
}

/** Records, for every key press in the page, the ms from keydown to the frame after its change is painted. */
function watchKeyToPaint(page) {
  return page.evaluate(() => {
    window.benchKeyToPaint = [];
    window.benchKeyTimes = [];
    document.addEventListener('keydown', () => {
      const start = performance.now();
      window.benchKeyTimes.push(start);
      // The frame after the one that follows the handlers: the change has been painted by then.
      requestAnimationFrame(() => setTimeout(() => window.benchKeyToPaint.push(performance.now() - start), 0));
    }, { capture: true });
  });
}

/** Types `BURSTS` bursts at the end of the focused field, each followed by a pause of a second. */
async function typeBursts(page) {
  for (let burst = 0; burst < BURSTS; burst++) {
    for (let key = 0; key < KEYS_PER_BURST; key++) await page.keyboard.press(key % 6 === 5 ? 'Space' : 'KeyA');
    await page.waitForTimeout(1000);
  }
  return page.evaluate(() => window.benchKeyToPaint.splice(0));
}

/** Gaps of 500 ms or more between two keys of one burst: each lets a save start within the burst. */
function longGaps(page) {
  return page.evaluate(({ burst }) => {
    const times = window.benchKeyTimes.splice(0);
    let gaps = 0;
    for (let i = 1; i < times.length; i++) if (i % burst !== 0 && times[i] - times[i - 1] >= 500) gaps++;
    return gaps;
  }, { burst: KEYS_PER_BURST });
}

async function typingFigures(browser, appUrl) {
  const saves = [];
  const note = longNote();
  const { page, context } = await signedInVaultPage(browser, appUrl, (context) => serve(context, [note, ...notes(FEW)], saves), 'Notes');
  await page.getByRole('tab', { name: 'Notes' }).click();
  await page.getByTestId('note-row').filter({ hasText: 'Long Topic9999' }).click();
  const body = page.getByTestId('note-body');
  await body.waitFor();
  await body.press('ControlOrMeta+End');
  await watchKeyToPaint(page);
  const editor = await typeBursts(page);
  const editorSaves = saves.length;
  const gaps = await longGaps(page);

  // The reference: a plain textarea holding the same words, in the same page.
  const text = JSON.parse(note.content).map((p) => p.children[0].text).join('\n');
  await page.evaluate((text) => {
    const area = document.createElement('textarea');
    area.id = 'bench-reference';
    area.value = text;
    area.style.cssText = 'position:fixed;inset:100px;z-index:100000;';
    document.body.append(area);
    area.focus();
    area.setSelectionRange(text.length, text.length);
  }, text);
  const textarea = await typeBursts(page);
  await context.close();
  return { editor, textarea, editorSaves, gaps };
}

async function main() {
  await withBundleAndBrowser('notes', options.chromium, async ({ browser, appUrl }) => {
    const figures = {};
    for (const count of [FEW, NOTES]) {
      figures[count] = await tabFigures(browser, appUrl, (context) => serve(context, notes(count), []), {
        tab: 'Notes',
        row: 'note-row',
        searchLabel: 'Search notes',
        term: (round) => `Topic${String((round * 7919) % count).padStart(4, '0')}`,
        rounds: ROUNDS,
      });
    }
    const typing = await typingFigures(browser, appUrl);

    const many = figures[NOTES];
    const few = figures[FEW];
    const n = NOTES.toLocaleString('en-US');
    const w = LONG_WORDS.toLocaleString('en-US');
    console.log(
      [
        `open the Notes tab to the first painted row, the list fetched: ${n} notes ${ms(many.open[0])}, ${FEW} notes ${ms(few.open[0])}; ` +
          `ratio ${(many.open[0] / few.open[0]).toFixed(2)}x`,
        `open it again (list cached): ${n} notes median ${ms(median(many.open.slice(1)))}, ${FEW} notes ${ms(median(few.open.slice(1)))}; ` +
          `ratio ${(median(many.open.slice(1)) / median(few.open.slice(1))).toFixed(2)}x`,
        `search, Enter to the one matching row painted, ${n} notes: p95 ${ms(percentile(many.search, 95))} (goal < 50 ms), median ${ms(median(many.search))}; ` +
          `${FEW} notes p95 ${ms(percentile(few.search, 95))}; ratio of the p95s ${(percentile(many.search, 95) / percentile(few.search, 95)).toFixed(2)}x`,
        `typing into a ${w}-word note, key press to paint: p95 ${ms(percentile(typing.editor, 95))} (goal < 16 ms), median ${ms(median(typing.editor))}; ` +
          `a plain textarea with the same words p95 ${ms(percentile(typing.textarea, 95))}; ratio of the p95s ${(percentile(typing.editor, 95) / percentile(typing.textarea, 95)).toFixed(2)}x`,
        `saves while typing ${BURSTS} bursts of ${KEYS_PER_BURST} keys with a pause after each: ${typing.editorSaves} (one per pause: ${BURSTS} pauses and ${typing.gaps} gaps of 500 ms or more between keys)`,
      ].join('\n'),
    );
  });
}

await main();
