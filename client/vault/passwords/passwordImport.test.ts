import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { entriesFromRows, MAX_IMPORT_BYTES, MAX_IMPORT_ROWS, NO_HEADER, readImportFile, TOO_LARGE, TOO_MANY_ROWS, withoutDuplicates } from './passwordImport';

const fixtures = path.resolve(__dirname, '../../../tests/e2e/browser/fixtures/passwords');
const fixture = (name: string) => new Uint8Array(readFileSync(path.join(fixtures, name)));
const entry = (name: string, website_url = '', user_name = '', password = '', notes = '') => ({ name, website_url, user_name, password, notes });

describe('password import', () => {
  it('reads a CSV by its header row, the row above it included, cells as plain text', async () => {
    expect(await readImportFile('logins.csv', fixture('logins.csv'))).toEqual({
      ok: true,
      entries: [
        entry('Exported logins'),
        entry('Mail', 'mail.example', 'ada@example.org', 'mail-secret-1', 'two words, a comma'),
        entry('Formula', 'calc.example', '=1+2', '@SUM(A1)', '-3'),
        entry('Markup', '<b>bold</b>.example', '<img src=x onerror=alert(1)>', 'pw;with;semicolons', 'line'),
      ],
    });
  });

  it('reads the first sheet of a spreadsheet only', async () => {
    expect(await readImportFile('logins.xlsx', fixture('logins.xlsx'))).toEqual({
      ok: true,
      entries: [
        entry('Bank', 'bank.example', 'grace@example.org', 'bank-secret-2', 'first sheet'),
        entry('Mail', 'mail.example', 'other@example.org', 'dup', 'a duplicate of the CSV entry'),
      ],
    });
  });

  it('counts the rows of a sheet after its blank rows are left out', async () => {
    expect(await readImportFile('blank-block.xlsx', fixture('blank-block.xlsx'))).toEqual({
      ok: true,
      entries: [entry('Before', '', '', 'one'), entry('After', '', '', 'two'), entry('Last', '', '', 'three')],
    });
  });

  it('refuses a sheet with more rows than the limit, blank rows between them or not', async () => {
    const XLSX = await import('@e965/xlsx');
    const sheet = XLSX.utils.aoa_to_sheet([['Name'], ...Array.from({ length: MAX_IMPORT_ROWS / 2 }, (_, i) => [`entry ${i}`])]);
    XLSX.utils.sheet_add_aoa(sheet, Array.from({ length: MAX_IMPORT_ROWS / 2 + 1 }, (_, i) => [`later ${i}`]), { origin: `A${MAX_IMPORT_ROWS + 10}` });
    const book = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(book, sheet, 'Logins');
    const bytes = new Uint8Array(XLSX.write(book, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer);
    expect(await readImportFile('long.xlsx', bytes)).toEqual({ ok: false, reason: TOO_MANY_ROWS });
  });

  const latin = entry('Café', '', 'zoë@example.org', '', 'Grüße aus Köln');
  const wide = [latin, entry('Key', '', '🔑@example.org', '', '日本語のメモ')];
  it.each([
    ['UTF-16 little-endian with its byte-order mark', 'logins-utf16le.csv'],
    ['UTF-16 big-endian with its byte-order mark', 'logins-utf16be.csv'],
    ['UTF-8 with a byte-order mark', 'logins-utf8-bom.csv'],
  ])('reads a CSV saved as %s', async (_, file) => {
    expect(await readImportFile(file, fixture(file))).toEqual({ ok: true, entries: wide });
  });

  it('reads a CSV that is not valid UTF-8 as Windows-1252', async () => {
    const result = await readImportFile('logins-windows-1252.csv', fixture('logins-windows-1252.csv'));
    // Node's decoder reads 0x80-0x9F as Latin-1 where browsers give "€", "“" and "–"; the browser suite checks those.
    expect(result).toMatchObject({ ok: true, entries: [latin, { name: 'Euro' }] });
  });

  it('refuses a file without a name column', async () => {
    expect(await readImportFile('no-name-column.csv', fixture('no-name-column.csv'))).toEqual({ ok: false, reason: NO_HEADER });
  });

  it.each<[string, string[], Partial<Record<string, string>>]>([
    ['company / web site / email / pass / note', ['Company', 'Web Site', 'Email', 'Pass', 'Note'], {}],
    ['title / site / u.n. / pw / directions', ['TITLE', 'site', 'U.N.', 'pw', 'Directions'], {}],
    ['name / website / user_name / pwrd / specifics', ['name', 'website', 'user_name', 'pwrd', 'specifics'], {}],
    ['unknown headers leave their fields empty', ['Name', 'Homepage', 'Account', 'Secret', 'Remarks'], { website_url: '', user_name: '', password: '', notes: '' }],
  ])('maps the header %s', (_, header, emptied) => {
    const result = entriesFromRows([header, ['n', 'w', 'u', 'p', 'x']]);
    expect(result).toEqual({ ok: true, entries: [{ ...entry('n', 'w', 'u', 'p', 'x'), ...emptied }] });
  });

  it('takes the first matching cell per field and fills missing cells with empty text', () => {
    const result = entriesFromRows([['Name', 'Login', 'Email', 'Password'], ['short'], ['a', 'login', 'mail', 'pw']]);
    expect(result).toEqual({ ok: true, entries: [entry('short'), entry('a', '', 'login', 'pw')] });
  });

  it('detects the delimiter', async () => {
    const text = 'name;url;password\nBank;bank.example;s3cret\n';
    const result = await readImportFile('semicolons.csv', new TextEncoder().encode(text));
    expect(result).toEqual({ ok: true, entries: [entry('Bank', 'bank.example', '', 's3cret')] });
  });

  it('refuses files over the size and row limits', async () => {
    expect(await readImportFile('big.csv', new Uint8Array(MAX_IMPORT_BYTES + 1))).toEqual({ ok: false, reason: TOO_LARGE });
    const rows = ['name', ...Array.from({ length: MAX_IMPORT_ROWS + 1 }, (_, i) => `entry ${i}`)].join('\n');
    expect(await readImportFile('long.csv', new TextEncoder().encode(rows))).toEqual({ ok: false, reason: TOO_MANY_ROWS });
    const fits = ['name', ...Array.from({ length: MAX_IMPORT_ROWS }, (_, i) => `entry ${i}`)].join('\n');
    expect(await readImportFile('fits.csv', new TextEncoder().encode(fits))).toMatchObject({ ok: true });
  });

  it('leaves out entries named exactly like an existing one', () => {
    const { kept, duplicates } = withoutDuplicates([entry('Mail'), entry('mail'), entry('Bank')], new Set(['Mail', 'Bank']));
    expect(kept).toEqual([entry('mail')]);
    expect(duplicates).toEqual(['Mail', 'Bank']);
  });
});
