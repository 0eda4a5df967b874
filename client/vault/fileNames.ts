// File-name rules shared by the upload form, the details form and saving to disk.

const PICKER_PREFIX = 'advanced_image_picker_';
const DEFAULT_EXTENSION = '.jpeg';

export interface NameParts {
  base: string;
  /** With its dot. */
  extension: string;
}

/** Splits at the last "."; a name without one gets ".jpeg". The image picker's prefix is dropped. */
export function splitFileName(name: string): NameParts {
  const dot = name.lastIndexOf('.');
  const base = dot < 0 ? name : name.slice(0, dot);
  const extension = dot < 0 ? DEFAULT_EXTENSION : name.slice(dot);
  return { base: base.startsWith(PICKER_PREFIX) ? base.slice(PICKER_PREFIX.length) : base, extension };
}

function repeated(values: string[]): Set<string> {
  const seen = new Set<string>();
  const twice = new Set<string>();
  for (const value of values) (seen.has(value) ? twice : seen).add(value);
  return twice;
}

/** Upload names: a base that occurs more than once takes the file's position (scan0.pdf, scan1.pdf). */
export function uploadNames(entries: NameParts[]): string[] {
  const twice = repeated(entries.map((e) => e.base));
  return entries.map((e, i) => `${e.base}${twice.has(e.base) ? i : ''}${e.extension}`);
}

// A "/" would make a name a path; the host refuses such names in the Downloads folder.
function withoutSlashes(name: string): string {
  return name.replaceAll('/', ':');
}

/**
 * Names in the Downloads folder: a repeated name takes its position plus one (a(1).pdf, b.pdf, a(3).pdf).
 * Every "/" is replaced, in the extension too (a name such as "v1.2/notes" splits after the dot).
 */
export function downloadNames(names: string[]): string[] {
  const twice = repeated(names);
  return names.map((name, i) => {
    const { base, extension } = splitFileName(name);
    const numbered = twice.has(name) ? `${base}(${i + 1})` : base;
    return withoutSlashes(`${numbered}${extension}`);
  });
}

/** The Save dialog's suggestion: the name with every "/" replaced by ":", and ".jpeg" when it has no dot. */
export function saveDialogName(name: string): string {
  const safe = withoutSlashes(name);
  return safe.includes('.') ? safe : `${safe}${DEFAULT_EXTENSION}`;
}
