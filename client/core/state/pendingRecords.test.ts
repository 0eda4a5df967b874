import { afterEach, describe, expect, it } from 'vitest';
import { pendingRecords } from './pendingRecords';

afterEach(() => localStorage.clear());

describe('pendingRecords', () => {
  it('keeps records per kind and per user', () => {
    const passwords = pendingRecords<{ id: string }>('passwords');
    const notes = pendingRecords<{ id: string }>('notes');
    passwords.keep('u1', [{ id: 'a' }, { id: 'b' }]);
    notes.keep('u1', [{ id: 'n' }]);
    expect(passwords.load('u1')).toEqual([{ id: 'a' }, { id: 'b' }]);
    expect(passwords.load('u2')).toEqual([]);
    expect(notes.load('u1')).toEqual([{ id: 'n' }]);
  });

  it('removes the entry when nothing is left to keep', () => {
    const passwords = pendingRecords<number>('passwords');
    passwords.keep('u1', [1]);
    passwords.keep('u1', []);
    expect(localStorage.length).toBe(0);
    expect(passwords.load('u1')).toEqual([]);
  });

  it.each(['{not json', '{"a":1}', '"text"', 'null'])('loads a corrupt entry %s as nothing', (text) => {
    const passwords = pendingRecords<number>('passwords');
    passwords.keep('u1', [1]);
    const key = localStorage.key(0) ?? '';
    localStorage.setItem(key, text);
    expect(passwords.load('u1')).toEqual([]);
  });
});
