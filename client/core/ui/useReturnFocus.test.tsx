import { render } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { useReturnFocus } from './useReturnFocus';

function Dialog() {
  useReturnFocus();
  return <input aria-label="inside" />;
}

afterEach(() => document.body.replaceChildren());

function buttons() {
  const opener = document.body.appendChild(document.createElement('button'));
  const next = document.body.appendChild(document.createElement('button'));
  return { opener, next };
}

it.each([
  { closing: 'leaves focus to nobody', claim: false, expected: 'opener' },
  { closing: 'moves focus on itself (a delete to the next item)', claim: true, expected: 'next' },
] as const)('a dialog that $closing gives focus to the $expected', ({ claim, expected }) => {
  const { opener, next } = buttons();
  opener.focus();
  const { getByLabelText, unmount } = render(<Dialog />);
  getByLabelText('inside').focus();
  if (claim) next.focus();
  unmount();
  expect(document.activeElement).toBe(expected === 'opener' ? opener : next);
});
