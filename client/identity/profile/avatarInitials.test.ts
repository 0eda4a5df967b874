import { describe, expect, it } from 'vitest';
import { avatarInitials } from './avatarInitials';

describe('avatar initials', () => {
  it.each([
    ['Ada', 'Lovelace', 'AL'],
    ['ada', 'lovelace', 'AL'],
    ['Mary Ann', '', 'MA'],
    ['Mary Ann Evans', '', 'MA'],
    ['  Mary   Ann ', '   ', 'MA'],
    ['Cher', '', 'C'],
    ['Cher', null, 'C'],
    ['Mary Ann', 'Evans', 'ME'],
    ['', 'Evans', 'E'],
    [undefined, 'Evans', 'E'],
    ['émile', 'zola', 'ÉZ'],
    ['😀x', 'y', '😀Y'],
  ])('%j %j → %s', (first, last, expected) => {
    expect(avatarInitials(first, last)).toBe(expected);
  });

  it.each([
    ['', ''],
    [null, undefined],
    ['  ', ' '],
  ])('no name (%j %j) shows the generic icon', (first, last) => {
    expect(avatarInitials(first, last)).toBeNull();
  });
});
