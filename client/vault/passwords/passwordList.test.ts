import { describe, expect, it } from 'vitest';
import { addPasswords, passwordInitials, passwordTitle, searchPasswords, sortPasswords } from './passwordList';
import type { PasswordEntry } from './passwordRecords';

const named = (name: string | undefined, id: string | undefined = name): PasswordEntry => ({ password_id: id, ...(name === undefined ? {} : { name }) });

describe('password list rules', () => {
  it('puts entries without a name first, then orders by lower-cased name keeping equal names in place', () => {
    const list = [named('beta'), named('Alpha'), named(undefined, 'x'), named('alpha', 'second alpha'), named('', 'y'), named('Gamma')];
    expect(sortPasswords(list).map((e) => e.password_id)).toEqual(['x', 'y', 'Alpha', 'second alpha', 'beta', 'Gamma']);
  });

  it.each<[PasswordEntry, string, string]>([
    [{ name: 'github', website_url: 'github.com' }, 'github', 'Gi'],
    [{ name: '', website_url: 'example.org' }, 'example.org', 'Ex'],
    [{}, 'Untitled Password', 'Un'],
    [{ name: 'x' }, 'x', 'X'],
    [{ name: 'ÉCOLE' }, 'ÉCOLE', 'Éc'],
  ])('titles %j as %s with initials %s', (entry, title, initials) => {
    expect(passwordTitle(entry)).toBe(title);
    expect(passwordInitials(entry)).toBe(initials);
  });

  describe('search', () => {
    const list: PasswordEntry[] = [
      { password_id: 'bank', name: 'My Bank', website_url: 'mybank.example', user_name: 'ada' },
      { password_id: 'mail', name: 'Mail', website_url: 'post.example', user_name: 'ada.lovelace@post.example', password: 'bankrupt', password_notes: 'shared with bank' },
      { password_id: 'bare', website_url: 'forum.example' },
      { password_id: 'nameless' },
    ];
    it.each<[string, string[]]>([
      ['BANK', ['bank']],
      ['forum', ['bare']],
      ['lovelace', ['mail']],
      ['ADA', ['bank', 'mail']],
      ['  post  ', ['mail']],
      ['rupt', []],
      ['', ['bank', 'mail', 'bare', 'nameless']],
      ['   ', ['bank', 'mail', 'bare', 'nameless']],
    ])('"%s" finds %j: name, website and user name, never the password or its notes', (term, ids) => {
      expect(searchPasswords(list, term).map((e) => e.password_id)).toEqual(ids);
    });
  });

  it('puts created entries in front, replacing those with the same id', () => {
    const list = [named('a', '1'), named('b', '2')];
    expect(addPasswords(list, [{ password_id: 2, name: 'b2' }, named('c', '3')]).map((e) => e.name)).toEqual(['b2', 'c', 'a']);
  });
});
