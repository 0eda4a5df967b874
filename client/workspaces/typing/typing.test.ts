import { expect, it } from 'vitest';
import { typingText } from './typing';

it.each([
  [[], 'Users are typing...'],
  [[{ first_name: 'Bob' }], 'Bob is typing...'],
  [[{ first_name: 'Bob' }, { first_name: 'Cara' }], 'Bob and Cara are typing...'],
  [[{ first_name: 'Bob' }, { first_name: 'Cara' }, { first_name: 'Dan' }], 'Several users are typing...'],
])('typingText(%j)', (members, text) => {
  expect(typingText(members)).toBe(text);
});
