// Importing entries from a CSV file or the first sheet of a spreadsheet. Cells stay plain text: nothing
// is evaluated, and a cell starting with "=", "+", "-" or "@" is read as the text it is.
import Papa from 'papaparse';

export const MAX_IMPORT_BYTES = 5 * 1024 * 1024;
export const MAX_IMPORT_ROWS = 5000;

/** What an import sends per row; the notes go under `notes`, which the service takes as the entry's notes. */
export interface ImportedEntry {
  name: string;
  website_url: string;
  user_name: string;
  password: string;
  notes: string;
}

type ImportField = keyof ImportedEntry;

const HEADER_TEXTS: Record<ImportField, readonly string[]> = {
  name: ['company', 'title', 'name'],
  website_url: ['url', 'web site', 'site', 'website'],
  user_name: ['login', 'un', 'username', 'usrname', 'u.n.', 'u.n', 'uname', 'log in', 'loggin', 'email', 'email address', 'user name', 'user_name'],
  password: ['pwrd', 'pword', 'pw', 'pass', 'passwords', 'password'],
  notes: ['note', 'directions', 'specifics', 'details', 'detail', 'notes'],
};
const FIELDS = Object.keys(HEADER_TEXTS) as ImportField[];

export type ImportResult = { ok: true; entries: ImportedEntry[] } | { ok: false; reason: string };

export const UNPARSABLE_TITLE = 'Unable to Parse File';
export const NO_HEADER = 'Validate the file is in CSV Format and has a header row';
export const TOO_LARGE = `The file is larger than ${MAX_IMPORT_BYTES / 1024 / 1024} MB.`;
export const TOO_MANY_ROWS = `The file has more than ${MAX_IMPORT_ROWS} rows.`;

/**
 * The header row is the first with a cell reading "company", "title" or "name" (any letter case).
 * A row may have holes for empty cells.
 */
export function entriesFromRows(rows: readonly (readonly string[])[]): ImportResult {
  const headerIndex = rows.findIndex((row) => row.some((cell) => HEADER_TEXTS.name.includes(cell.toLowerCase())));
  const header = rows[headerIndex];
  if (!header) return { ok: false, reason: NO_HEADER };
  const lowered = header.map((cell) => cell.toLowerCase());
  const columns = FIELDS.map((field) => [field, lowered.findIndex((cell) => HEADER_TEXTS[field].includes(cell))] as const);
  const entries = rows
    .filter((_, index) => index !== headerIndex)
    .map((row) => Object.fromEntries(columns.map(([field, column]) => [field, column < 0 ? '' : (row[column] ?? '')])) as unknown as ImportedEntry);
  return { ok: true, entries };
}

/** Rows of cells, the delimiter detected; blank lines are no rows. */
export function csvRows(text: string): string[][] {
  const parsed = Papa.parse<string[]>(text, { header: false, dynamicTyping: false, skipEmptyLines: 'greedy' });
  return parsed.data.map((row) => row.map((cell) => String(cell)));
}

/**
 * A CSV file's text: by its byte-order mark (UTF-8, UTF-16 in either byte order), else as UTF-8 when
 * it is valid UTF-8, else as Windows-1252, which is what spreadsheet programs save as "CSV" on Windows.
 */
function csvText(bytes: Uint8Array): string {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder('utf-16le').decode(bytes);
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder('utf-16be').decode(bytes);
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}

/**
 * The first sheet's rows of cell texts without its blank rows, or null past the row limit. Only the
 * stored rows and cells are visited, so neither a blank block nor a sheet claiming a huge range
 * counts; the spreadsheet reader is loaded only when a spreadsheet is imported.
 */
async function firstSheetRows(bytes: Uint8Array): Promise<string[][] | null> {
  const XLSX = await import('@e965/xlsx');
  const book = XLSX.read(bytes, { type: 'array', dense: true, cellFormula: false, cellHTML: false });
  const first = book.SheetNames[0];
  const stored = (first === undefined ? undefined : book.Sheets[first])?.['!data'] ?? [];
  const rows: string[][] = [];
  for (const index of Object.keys(stored)) {
    const cells = stored[Number(index)] ?? [];
    // Empty cells stay holes: a row's width is where its last cell happens to be.
    const row: string[] = [];
    for (const column of Object.keys(cells)) {
      const cell = cells[Number(column)];
      const text = cell ? XLSX.utils.format_cell(cell) : '';
      if (text !== '') row[Number(column)] = text;
    }
    if (row.every((cell) => cell.trim() === '')) continue;
    if (rows.length > MAX_IMPORT_ROWS) return null;
    rows.push(row);
  }
  return rows;
}

/** A name containing ".xls" (".xlsx" too) is a spreadsheet, anything else CSV. */
export async function readImportFile(name: string, bytes: Uint8Array): Promise<ImportResult> {
  if (bytes.length > MAX_IMPORT_BYTES) return { ok: false, reason: TOO_LARGE };
  let rows: string[][] | null;
  try {
    rows = name.toLowerCase().includes('.xls') ? await firstSheetRows(bytes) : csvRows(csvText(bytes));
  } catch {
    return { ok: false, reason: NO_HEADER };
  }
  if (rows === null || rows.length > MAX_IMPORT_ROWS + 1) return { ok: false, reason: TOO_MANY_ROWS };
  return entriesFromRows(rows);
}

/** Entries named like an existing entry (exactly) are left out; their names go into the warning. */
export function withoutDuplicates(
  entries: readonly ImportedEntry[],
  existingNames: ReadonlySet<string>,
): { kept: ImportedEntry[]; duplicates: string[] } {
  const kept: ImportedEntry[] = [];
  const duplicates: string[] = [];
  for (const entry of entries) {
    if (existingNames.has(entry.name)) duplicates.push(entry.name);
    else kept.push(entry);
  }
  return { kept, duplicates };
}
