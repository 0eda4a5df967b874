import { beforeEach, describe, expect, it, vi } from 'vitest';

// A fresh copy of the module: the shared setup has already loaded the metadata into the usual one.
async function freshPhoneNumbers() {
  vi.resetModules();
  return import('./phoneNumbers');
}

describe('before the numbering metadata arrives', () => {
  let phone: Awaited<ReturnType<typeof freshPhoneNumbers>>;
  beforeEach(async () => {
    phone = await freshPhoneNumbers();
  });

  it('knows only the default country, named and with its calling code', () => {
    expect(phone.phoneNumbersLoaded()).toBe(false);
    expect(phone.allCountries()).toEqual([{ code: 'US', name: 'United States', callingCode: '1', label: 'United States +1' }]);
  });

  it('accepts no number on a weaker rule and leaves the digits as typed', () => {
    expect(phone.isPossibleNumber('+12015550123')).toBe(false);
    expect(phone.isValidNumber('+12015550123')).toBe(false);
    expect(phone.formatNational('2015550123', 'US')).toBe('2015550123');
    expect(phone.internationalInput('+49 30 123456')).toBeNull();
    expect(phone.toE164('2015550123', 'US')).toBe('+12015550123');
  });

  it('tells its listeners once the metadata is in, and then formats and checks', async () => {
    const listener = vi.fn();
    phone.onPhoneNumbersLoaded(listener);
    await phone.loadPhoneNumbers();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(phone.formatNational('2015550123', 'US')).toBe('(201) 555-0123');
    expect(phone.isPossibleNumber('+12015550123')).toBe(true);
    expect(phone.allCountries().length).toBeGreaterThan(200);
  });
});
