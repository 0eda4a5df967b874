// The Passwords tab in Debian's Chromium with the services answered by the driver (route interception,
// no services process): the interface bundle as the product builds it, signed in with a stored token
// set. Each figure is printed next to a reference measured in the same run:
//  - opening the tab with 5,000 entries to the first painted row, next to opening it with 10;
//  - search, Enter to the one matching row painted, in 5,000 entries (goal p95 < 50 ms), next to 10;
//  - encrypting and reading back 5,000 passwords with the client's cipher in the page, next to the
//    same work by Node's OpenSSL (goal ≤ 3×).
// usage: node bench/client/passwords/driver.mjs [--chromium PATH] [--rounds N]
import { createCipheriv, createDecipheriv, createHash, randomBytes } from 'node:crypto';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchOptions, servePage, withBundleAndBrowser } from '../browserBench.mjs';
import { answerServices, median, ms, percentile, tabFigures } from '../vaultTabBench.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = benchOptions(20);
const ROUNDS = options.rounds;
const ENTRIES = 5_000;
const FEW = 10;
// client/settings/local.env's PASSWORD_PUBLIC_KEY, which the bundle is built with.
const PASSPHRASE = 'local-only-key';
const ME = { user_id: 'bench0000000000000000000a', first_name: 'Avery', last_name: 'Stone', role_id: 1 };

// ---- the OpenSSL salted format in Node: the reference, and the entries' stored passwords

function keyAndIv(salt) {
  let block = Buffer.alloc(0);
  let all = Buffer.alloc(0);
  while (all.length < 48) {
    block = createHash('md5').update(Buffer.concat([block, Buffer.from(PASSPHRASE), salt])).digest();
    all = Buffer.concat([all, block]);
  }
  return { key: all.subarray(0, 32), iv: all.subarray(32, 48) };
}

function encrypt(plain) {
  const salt = randomBytes(8);
  const { key, iv } = keyAndIv(salt);
  const cipher = createCipheriv('aes-256-cbc', key, iv);
  return Buffer.concat([Buffer.from('Salted__'), salt, cipher.update(plain, 'utf8'), cipher.final()]).toString('base64');
}

function decrypt(stored) {
  const bytes = Buffer.from(stored, 'base64');
  const { key, iv } = keyAndIv(bytes.subarray(8, 16));
  const decipher = createDecipheriv('aes-256-cbc', key, iv);
  return Buffer.concat([decipher.update(bytes.subarray(16)), decipher.final()]).toString('utf8');
}

const plainPassword = (i) => `pw-${i}-${'x'.repeat(i % 24)}`;

function nodeCipher(passwords) {
  const start = performance.now();
  let mismatches = 0;
  for (const plain of passwords) if (decrypt(encrypt(plain)) !== plain) mismatches++;
  return { ms: performance.now() - start, mismatches };
}

// ---- the entries and the answers

/** "Entry{i}" (4 digits) names exactly one entry. */
const entryName = (i) => `Site ${i % 97} Entry${String(i).padStart(4, '0')}`;

function entries(count) {
  return Array.from({ length: count }, (_, i) => ({
    password_id: `p${i.toString(16).padStart(23, '0')}`,
    name: entryName(i),
    website_url: `site${i}.example`,
    user_name: `user${i}@example.org`,
    password: encrypt(plainPassword(i)),
    password_notes: i % 5 === 0 ? `notes ${i}` : null,
    date_created: '2026-11-01T08:00:00.000Z',
  }));
}

function serve(context, list) {
  const answer = (request, pathname) => (pathname === '/passwords/passwords' && request.method() === 'GET' ? list : undefined);
  return answerServices(context, ME, answer, ['/link-info', '/photo']);
}

// ---- figures

async function main() {
  await withBundleAndBrowser('passwords', options.chromium, async ({ browser, appUrl, work }) => {
    const cipherPage = await servePage(path.join(here, 'page'), work);
    try {
      const figures = {};
      for (const count of [FEW, ENTRIES]) {
        figures[count] = await tabFigures(browser, appUrl, (context) => serve(context, entries(count)), {
          tab: 'Passwords',
          row: 'password-row',
          searchLabel: 'Search passwords',
          term: (round) => `Entry${String((round * 7919) % count).padStart(4, '0')}`,
          rounds: ROUNDS,
        });
      }

      const passwords = Array.from({ length: ENTRIES }, (_, i) => plainPassword(i));
      const cipher = await (await browser.newContext()).newPage();
      await cipher.goto(cipherPage.url);
      await cipher.waitForFunction(() => typeof window.benchCipher === 'function');
      const inPage = [];
      const inNode = [];
      for (let round = 0; round < 5; round++) {
        const page = await cipher.evaluate(({ passwords, passphrase }) => window.benchCipher(passwords, passphrase), { passwords, passphrase: PASSPHRASE });
        const node = nodeCipher(passwords);
        if (page.mismatches || node.mismatches) throw new Error('a password did not read back');
        inPage.push(page.ms);
        inNode.push(node.ms);
      }
      await cipher.context().close();

      const many = figures[ENTRIES];
      const few = figures[FEW];
      const n = ENTRIES.toLocaleString('en-US');
      console.log(
        [
          `open the Passwords tab to the first painted row, the list fetched: ${n} entries ${ms(many.open[0])}, ${FEW} entries ${ms(few.open[0])}; ` +
            `ratio ${(many.open[0] / few.open[0]).toFixed(2)}x`,
          `open it again (list cached): ${n} entries median ${ms(median(many.open.slice(1)))}, ${FEW} entries ${ms(median(few.open.slice(1)))}; ` +
            `ratio ${(median(many.open.slice(1)) / median(few.open.slice(1))).toFixed(2)}x  [${many.open.slice(1).map(ms).join(', ')}]`,
          `search, Enter to the one matching row painted, ${n} entries: p95 ${ms(percentile(many.search, 95))} (goal < 50 ms), median ${ms(median(many.search))}; ` +
            `${FEW} entries p95 ${ms(percentile(few.search, 95))}, median ${ms(median(few.search))}; ratio of the p95s ${(percentile(many.search, 95) / percentile(few.search, 95)).toFixed(2)}x`,
          `encrypt and read back ${n} passwords: the client's cipher in Chromium median ${ms(median(inPage))}, Node's OpenSSL ${ms(median(inNode))}; ` +
            `ratio ${(median(inPage) / median(inNode)).toFixed(2)}x (goal <= 3x)`,
        ].join('\n'),
      );
    } finally {
      await cipherPage.close();
    }
  });
}

await main();
