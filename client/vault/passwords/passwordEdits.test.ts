import { describe, expect, it } from 'vitest';
import { passwordChange, type PasswordForm } from './passwordEdits';
import type { PasswordEntry } from './passwordRecords';

const stored: PasswordEntry = {
  password_id: '7',
  name: 'Bank',
  website_url: 'bank.example',
  user_name: 'ada',
  password: 'CIPHER-OF-secret',
  password_notes: null,
};
const form: PasswordForm = { name: 'Bank', website_url: 'bank.example', user_name: 'ada', password: 'secret', password_notes: '' };
const encrypt = (plain: string) => `CIPHER-OF-${plain}`;

describe('saving an edited password', () => {
  it.each<[string, Partial<PasswordForm>, string | null]>([
    ['the form as loaded', {}, 'secret'],
    ['an emptied password field', { password: '' }, 'secret'],
    ['an emptied password field on an unreadable password', { password: '' }, null],
  ])('sends nothing for %s', (_, edit, plain) => {
    expect(passwordChange(stored, plain, { ...form, ...edit }, encrypt)).toBeNull();
  });

  it.each<[string, Partial<PasswordForm>, Partial<PasswordEntry>]>([
    ['a new name', { name: 'Bank 2' }, { name: 'Bank 2', password: 'CIPHER-OF-secret' }],
    ['new notes', { password_notes: 'pin 1234' }, { password_notes: 'pin 1234' }],
    ['a new password', { password: 'better' }, { password: 'CIPHER-OF-better' }],
    ['a new name with the password emptied', { name: 'B', password: '' }, { name: 'B', password: 'CIPHER-OF-secret' }],
  ])('sends the whole entry for %s', (_, edit, expected) => {
    expect(passwordChange(stored, 'secret', { ...form, ...edit }, encrypt)).toEqual({
      name: 'Bank',
      website_url: 'bank.example',
      user_name: 'ada',
      password: 'CIPHER-OF-secret',
      password_notes: null,
      ...expected,
    });
  });

  it('keeps the stored cipher text as it is when the field was emptied (no re-encryption)', () => {
    const change = passwordChange(stored, null, { ...form, user_name: 'grace', password: '' }, () => 'NEW');
    expect(change?.password).toBe('CIPHER-OF-secret');
  });
});
