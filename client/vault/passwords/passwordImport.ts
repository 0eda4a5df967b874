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

/** The header row is the first with a cell reading "company", "title" or "name" (any letter case). */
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

/** The first sheet as CSV text; the spreadsheet reader is loaded only when a spreadsheet is imported. */
async function firstSheetAsCsv(bytes: Uint8Array): Promise<string> {
  const XLSX = await import('@e965/xlsx');
  const book = XLSX.read(bytes, { type: 'array', cellFormula: false, cellHTML: false, sheetRows: MAX_IMPORT_ROWS + 2 });
  const first = book.SheetNames[0];
  const sheet = first === undefined ? undefined : book.Sheets[first];
  return sheet ? XLSX.utils.sheet_to_csv(sheet, { blankrows: false }) : '';
}

/** A name containing ".xls" (".xlsx" too) is a spreadsheet, anything else CSV. */
export async function readImportFile(name: string, bytes: Uint8Array): Promise<ImportResult> {
  if (bytes.length > MAX_IMPORT_BYTES) return { ok: false, reason: TOO_LARGE };
  let rows: string[][];
  try {
    const text = name.toLowerCase().includes('.xls') ? await firstSheetAsCsv(bytes) : new TextDecoder('utf-8').decode(bytes);
    rows = csvRows(text);
  } catch {
    return { ok: false, reason: NO_HEADER };
  }
  if (rows.length > MAX_IMPORT_ROWS + 1) return { ok: false, reason: TOO_MANY_ROWS };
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
