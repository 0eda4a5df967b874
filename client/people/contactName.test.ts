import { describe, expect, it } from 'vitest';
import { invitationMessage, isPlaceholderName, splitContactName } from './contactName';

describe('splitContactName', () => {
  it.each([
    ['', { first_name: 'Manual', last_name: 'Entry' }],
    ['   ', { first_name: 'Manual', last_name: 'Entry' }],
    ['Ada', { first_name: 'Ada' }],
    ['Ada Lovelace', { first_name: 'Ada', last_name: 'Lovelace' }],
    ['Ada King Lovelace', { first_name: 'Ada', last_name: 'King' }],
    ['  Ada   Lovelace  ', { first_name: 'Ada', last_name: 'Lovelace' }],
    ['Ada\tLovelace', { first_name: 'Ada', last_name: 'Lovelace' }],
  ])('%j → %j', (text, names) => {
    expect(splitContactName(text)).toEqual(names);
  });
});

describe('isPlaceholderName', () => {
  it.each([
    [{ first_name: 'Manual', last_name: 'Entry' }, true],
    [{ first_name: 'manual', last_name: 'entry' }, false],
    [{ first_name: 'Manual' }, false],
    [{ first_name: 'Manual', last_name: 'Entry Jr' }, false],
    [null, false],
  ])('%j → %s', (user, placeholder) => {
    expect(isPlaceholderName(user)).toBe(placeholder);
  });
});

describe('invitationMessage', () => {
  it('puts an empty line between the lines, and a space after the first link', () => {
    expect(invitationMessage('https://i.example', 'https://a.example')).toBe(
      "I'm inviting you to install TALVO.\n\nThis is a product I trust, if you have questions get in touch with me.\n\niOS: https://i.example \n\nAndroid: https://a.example",
    );
  });
});
