// Phone numbers by the published numbering metadata: country list, as-you-type editing, E.164 and checks.
// The metadata and its library are a chunk of their own, loaded after the first screen has painted.
// Until they arrive only the default country is known, digits stay unformatted and no number passes a
// check, so nothing is ever accepted on a weaker rule.
import type { CountryCode } from 'libphonenumber-js';
import type * as NumberingModule from 'libphonenumber-js';
import { lateModule } from '../../core/ui/lateModule';

export type { CountryCode };

export const DEFAULT_COUNTRY: CountryCode = 'US';

/** The numbering metadata with its library. */
export const numbering = lateModule<typeof NumberingModule>(() => import('libphonenumber-js'));

/** Loads the numbering metadata once; a failed load is tried again by the next call. */
export async function loadPhoneNumbers(): Promise<void> {
  await numbering.load();
}

export function phoneNumbersLoaded(): boolean {
  return numbering.current() !== undefined;
}

/** Calls the listener once the metadata has arrived; returns the unsubscriber. */
export const onPhoneNumbersLoaded = numbering.subscribe;

// The default country as it is shown before the metadata arrives (and the same after).
const DEFAULT_COUNTRY_NAME = 'United States';
const DEFAULT_CALLING_CODE = '1';

/** E.164 allows 15 digits in all; no national number is longer. */
const MAX_NATIONAL_DIGITS = 15;

export interface CountryOption {
  code: CountryCode;
  name: string;
  callingCode: string;
  /** The name, a space, a plus sign and the calling code: "Germany +49". */
  label: string;
}

let regionNames: Intl.DisplayNames | null | undefined;

/** The English name of a region, or its code where the run time has no name for it. */
export function regionName(code: string): string {
  if (regionNames === undefined) {
    try {
      regionNames = new Intl.DisplayNames(['en'], { type: 'region' });
    } catch {
      regionNames = null;
    }
  }
  try {
    return regionNames?.of(code) ?? code;
  } catch {
    return code;
  }
}

function callingCodeOf(code: CountryCode): string {
  const library = numbering.current();
  if (library) return library.getCountryCallingCode(code);
  return code === DEFAULT_COUNTRY ? DEFAULT_CALLING_CODE : '';
}

export function countryOption(code: CountryCode): CountryOption {
  // The default country is named without the region names: building them costs tens of milliseconds,
  // which the sign-in screen would pay as it starts, and again when the metadata arrives.
  const name = code === DEFAULT_COUNTRY ? DEFAULT_COUNTRY_NAME : regionName(code);
  const callingCode = callingCodeOf(code);
  return { code, name, callingCode, label: `${name} +${callingCode}` };
}

let sortedCountries: CountryOption[] | undefined;

/**
 * Every country, sorted by its label. One collator for the whole sort: a localeCompare call per
 * comparison looks the locale up each time, which costs the first screen about as much as the sort.
 */
export function allCountries(): readonly CountryOption[] {
  const library = numbering.current();
  if (!library) return [countryOption(DEFAULT_COUNTRY)];
  if (!sortedCountries) {
    const { compare } = new Intl.Collator('en');
    sortedCountries = library.getCountries()
      .map(countryOption)
      .sort((a, b) => compare(a.label, b.label));
  }
  return sortedCountries;
}

/** Case-insensitive match on the label, so "ger", "+49" and "49" all find Germany. */
export function filterCountries(options: readonly CountryOption[], query: string): CountryOption[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return [...options];
  return options.filter((option) => option.label.toLowerCase().includes(needle));
}

/** The flag emoji of a two-letter region code. */
export function flagEmoji(code: string): string {
  if (!/^[A-Z]{2}$/.test(code)) return '';
  return String.fromCodePoint(...Array.from(code, (letter) => 0x1f1e6 + letter.charCodeAt(0) - 65));
}

function digitsOf(text: string): string {
  return text.replace(/[^0-9]/g, '');
}

/** The national digits formatted for the country as far as they go. */
export function formatNational(digits: string, country: CountryCode): string {
  const library = numbering.current();
  if (!library) return digits;
  return digits ? new library.AsYouType(country).input(digits) : '';
}

export interface NumberEdit {
  text: string;
  caret: number;
  digits: string;
}

/** The position just after the n-th digit of a text (0 before the first). */
function caretAfterDigits(text: string, count: number): number {
  if (count <= 0) return 0;
  let seen = 0;
  for (let i = 0; i < text.length; i += 1) {
    if (/[0-9]/.test(text.charAt(i))) {
      seen += 1;
      if (seen === count) return i + 1;
    }
  }
  return text.length;
}

/**
 * Applies what the user did to the input: keeps the digits, formats them and puts the caret after the
 * same digit it followed. Deleting only a formatting character (a bracket, a space) deletes the digit
 * beside it, or formatting would put the character straight back.
 */
export function editNationalNumber(
  previousText: string,
  rawText: string,
  caret: number,
  country: CountryCode,
  deletingForward = false,
): NumberEdit {
  let digits = digitsOf(rawText);
  let digitsBeforeCaret = digitsOf(rawText.slice(0, caret)).length;
  if (rawText.length < previousText.length && digits === digitsOf(previousText)) {
    if (deletingForward) {
      digits = digits.slice(0, digitsBeforeCaret) + digits.slice(digitsBeforeCaret + 1);
    } else if (digitsBeforeCaret > 0) {
      digits = digits.slice(0, digitsBeforeCaret - 1) + digits.slice(digitsBeforeCaret);
      digitsBeforeCaret -= 1;
    }
  }
  digits = digits.slice(0, MAX_NATIONAL_DIGITS);
  digitsBeforeCaret = Math.min(digitsBeforeCaret, digits.length);
  const text = formatNational(digits, country);
  return { text, caret: caretAfterDigits(text, digitsBeforeCaret), digits };
}

/** A number typed or pasted with its "+" and country code: the country it belongs to and its national digits. */
export function internationalInput(rawText: string): { country: CountryCode; digits: string } | null {
  const text = rawText.trim();
  if (!text.startsWith('+')) return null;
  const parsed = numbering.current()?.parsePhoneNumberFromString(text);
  const country = parsed?.country ?? parsed?.getPossibleCountries()[0];
  // The national form's digits keep a trunk prefix ("0" in many countries), as typing them would.
  return parsed && country ? { country, digits: digitsOf(parsed.formatNational()) } : null;
}

/** The number in E.164 form: plus sign, country code, national number (trunk prefix dropped); "" when empty. */
export function toE164(nationalDigits: string, country: CountryCode): string {
  if (!nationalDigits) return '';
  const parsed = numbering.current()?.parsePhoneNumberFromString(nationalDigits, country);
  return parsed ? parsed.number : `+${callingCodeOf(country)}${nationalDigits}`;
}

/** Plausible length for its country: what sign-in and sign-up ask for. */
export function isPossibleNumber(e164: string): boolean {
  return Boolean(e164) && (numbering.current()?.parsePhoneNumberFromString(e164)?.isPossible() ?? false);
}

/** A number that can exist by the numbering plan: what invitations and share links ask for. */
export function isValidNumber(e164: string): boolean {
  return Boolean(e164) && (numbering.current()?.parsePhoneNumberFromString(e164)?.isValid() ?? false);
}

/** Splits a stored E.164 number into a country and national digits for editing. */
export function splitE164(e164: string, fallback: CountryCode = DEFAULT_COUNTRY): { country: CountryCode; digits: string } {
  const parsed = e164 ? numbering.current()?.parsePhoneNumberFromString(e164) : undefined;
  const country = parsed?.country ?? parsed?.getPossibleCountries()[0];
  if (!parsed || !country) return { country: fallback, digits: '' };
  return { country, digits: String(parsed.nationalNumber) };
}

/** "+1 201 555 0123"; the text unchanged when it is not a number. */
export function formatInternational(e164: string): string {
  return numbering.current()?.parsePhoneNumberFromString(e164)?.formatInternational() ?? e164;
}

/** The country a number belongs to, when the metadata can tell. */
export function countryOfNumber(e164: string | null | undefined): CountryOption | null {
  const country = e164 ? numbering.current()?.parsePhoneNumberFromString(e164)?.country : undefined;
  return country ? countryOption(country) : null;
}
