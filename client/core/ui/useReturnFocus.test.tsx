import { render } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { useReturnFocus } from './useReturnFocus';

function Dialog() {
  useReturnFocus();
  return <input aria-label="inside" />;
}

/** Stays mounted, as a dialog that fades out does: its content is still there when it closes. */
function FadingDialog({ open }: { open: boolean }) {
  useReturnFocus(open);
  return (
    <div role="dialog">
      <input aria-label="inside" />
    </div>
  );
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

it.each([
  { closing: 'still holds the focus inside', claim: false, expected: 'opener' },
  { closing: 'has moved focus elsewhere', claim: true, expected: 'next' },
] as const)('a dialog that stays mounted and $closing gives focus to the $expected', ({ claim, expected }) => {
  const { opener, next } = buttons();
  opener.focus();
  const { getByLabelText, rerender } = render(<FadingDialog open />);
  getByLabelText('inside').focus();
  if (claim) next.focus();
  rerender(<FadingDialog open={false} />);
  expect(document.activeElement).toBe(expected === 'opener' ? opener : next);
});

it('a dialog that stays mounted gives focus back to whichever element opened it this time', () => {
  const { opener, next } = buttons();
  opener.focus();
  const { getByLabelText, rerender } = render(<FadingDialog open={false} />);
  // Closed from the start: nothing to give back.
  expect(document.activeElement).toBe(opener);

  next.focus();
  rerender(<FadingDialog open />);
  getByLabelText('inside').focus();
  rerender(<FadingDialog open={false} />);
  expect(document.activeElement).toBe(next);

  opener.focus();
  rerender(<FadingDialog open />);
  getByLabelText('inside').focus();
  rerender(<FadingDialog open={false} />);
  expect(document.activeElement).toBe(opener);
});

it('a dialog over a dialog gives focus back to its opener inside the first', () => {
  const outer = document.body.appendChild(document.createElement('div'));
  outer.setAttribute('role', 'dialog');
  const opener = outer.appendChild(document.createElement('button'));
  opener.focus();
  const { getByLabelText, unmount } = render(<Dialog />);
  getByLabelText('inside').focus();
  unmount();
  expect(document.activeElement).toBe(opener);
});
