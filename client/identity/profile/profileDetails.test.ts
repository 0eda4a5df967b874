import { describe, expect, it } from 'vitest';
import { accountDeletedEventValue, formatMemberSince, fullName } from './profileDetails';

describe('profile details', () => {
  it.each([
    ['2024-03-05T10:00:00', 'March 05, 2024'],
    ['2023-12-31', 'December 31, 2023'],
    ['not a date', null],
    [undefined, null],
    [{ date: 1 }, null],
  ])('member since %j → %j', (date, expected) => {
    expect(formatMemberSince(date)).toBe(expected);
  });

  it.each([
    [{ first_name: 'Ada', last_name: 'Lovelace' }, 'Ada Lovelace'],
    [{ first_name: ' Cher ', last_name: '' }, 'Cher'],
    [{ first_name: 7, last_name: null }, ''],
    [undefined, ''],
  ])('full name %j', (person, expected) => {
    expect(fullName(person)).toBe(expected);
  });

  it.each([
    ['Too many notifications', '+12015550100', 'Too many notifications'],
    ['', '+12015550100', '+12015550100'],
    ['   ', '+12015550100', '+12015550100'],
    ['', undefined, null],
  ])('deletion event value for %j', (comment, mobile, expected) => {
    expect(accountDeletedEventValue(comment, mobile)).toBe(expected);
  });
});
