import { describe, expect, it } from 'vitest';
import { mailAccountFromSearch } from './mailAccountSignIn';

describe('mail account from the query text', () => {
  it.each([
    ['?gmailId=g-1', { gmailId: 'g-1' }],
    ['?outlookId=o%2B2', { outlookId: 'o+2' }],
    ['?outlookId=o&gmailId=g', { gmailId: 'g' }],
    ['?gmailId=&outlookId=o', { outlookId: 'o' }],
    ['?other=1', null],
    ['', null],
    [undefined, null],
    [{ gmailId: 'not a query text' }, null],
  ])('%j', (search, expected) => {
    expect(mailAccountFromSearch(search)).toEqual(expected);
  });
});
