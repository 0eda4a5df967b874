import { describe, expect, it } from 'vitest';
import {
  allCountries,
  countryOfNumber,
  editNationalNumber,
  filterCountries,
  flagEmoji,
  internationalInput,
  formatInternational,
  isPossibleNumber,
  isValidNumber,
  splitE164,
  toE164,
} from './phoneNumbers';

describe('country list', () => {
  it('labels every country "name +code", sorted by label', () => {
    const countries = allCountries();
    expect(countries.length).toBeGreaterThan(200);
    expect(countries.find((c) => c.code === 'DE')?.label).toBe('Germany +49');
    expect(countries.find((c) => c.code === 'US')?.label).toBe('United States +1');
    const labels = countries.map((c) => c.label);
    expect(labels).toEqual([...labels].sort((a, b) => a.localeCompare(b, 'en')));
  });

  it.each([
    ['germ', ['DE']],
    ['+49', ['DE']],
    ['  UNITED kingdom ', ['GB']],
    ['no such place', []],
  ])('search %j', (query, codes) => {
    expect(filterCountries(allCountries(), query).map((c) => c.code)).toEqual(codes);
  });

  it('an empty search keeps the whole list', () => {
    expect(filterCountries(allCountries(), ' ')).toHaveLength(allCountries().length);
  });

  it('flags from region codes', () => {
    expect(flagEmoji('US')).toBe('🇺🇸');
    expect(flagEmoji('us')).toBe('');
  });
});

describe('as-you-type editing', () => {
  it('formats digits for the country and keeps the caret after the last typed digit', () => {
    expect(editNationalNumber('', '2015550123', 10, 'US')).toEqual({ text: '(201) 555-0123', caret: 14, digits: '2015550123' });
    expect(editNationalNumber('', '07911123456', 11, 'GB').text).toBe('07911 123456');
  });

  it('drops everything that is not a digit', () => {
    expect(editNationalNumber('', 'a2b0c1', 6, 'US').digits).toBe('201');
  });

  it('backspace over a formatting character deletes the digit before it', () => {
    // "(201)" with the caret after ")"; backspace removes ")".
    expect(editNationalNumber('(201)', '(201', 4, 'US')).toEqual({ text: '20', caret: 2, digits: '20' });
    // "(201) 5" with backspace on the space after ")".
    expect(editNationalNumber('(201) 5', '(201)5', 5, 'US').digits).toBe('205');
  });

  it('forward delete over a formatting character deletes the digit after it', () => {
    expect(editNationalNumber('(201) 555-0123', '(201) 5550123', 9, 'US', true).digits).toBe('201555123');
  });

  it('an edit in the middle keeps the caret after the same digit', () => {
    // Typing "9" after "20" in "(201) 555".
    const edit = editNationalNumber('(201) 555', '(2091) 555', 4, 'US');
    expect(edit.digits).toBe('2091555');
    expect(edit.text.slice(0, edit.caret).replace(/\D/g, '')).toBe('209');
  });

  it('stops at fifteen digits', () => {
    expect(editNationalNumber('', '1234567890123456789', 19, 'US').digits).toHaveLength(15);
  });
});

describe('international input', () => {
  it.each([
    ['+44 7400 123456', { country: 'GB', digits: '07400123456' }],
    [' +1 (201) 555-0123', { country: 'US', digits: '2015550123' }],
    ['2015550123', null],
    ['+', null],
    ['+999 123', null],
  ])('%j', (text, expected) => {
    expect(internationalInput(text)).toEqual(expected);
  });
});

describe('E.164 and checks', () => {
  it.each([
    ['2015550123', 'US', '+12015550123'],
    ['12015550123', 'US', '+12015550123'],
    ['07911123456', 'GB', '+447911123456'],
    ['', 'US', ''],
  ] as const)('%s in %s → %s', (digits, country, e164) => {
    expect(toE164(digits, country)).toBe(e164);
  });

  it.each([
    ['+12015550123', true, true],
    // A plausible length but no such area code: possible, not valid.
    ['+11235550123', true, false],
    ['+1201555', false, false],
    ['+447400123456', true, true],
    ['', false, false],
    ['not a number', false, false],
  ])('%s: possible %s, valid %s', (e164, possible, valid) => {
    expect(isPossibleNumber(e164)).toBe(possible);
    expect(isValidNumber(e164)).toBe(valid);
  });

  it('splits a stored number back into country and national digits', () => {
    expect(splitE164('+447400123456')).toEqual({ country: 'GB', digits: '7400123456' });
    expect(splitE164('')).toEqual({ country: 'US', digits: '' });
    expect(splitE164('garbage')).toEqual({ country: 'US', digits: '' });
  });

  it('formats and names the country of a number', () => {
    expect(formatInternational('+12015550123')).toBe('+1 201 555 0123');
    expect(formatInternational('oops')).toBe('oops');
    expect(countryOfNumber('+4930123456')?.name).toBe('Germany');
    expect(countryOfNumber(undefined)).toBeNull();
  });
});
