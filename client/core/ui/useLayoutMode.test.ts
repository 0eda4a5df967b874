// @vitest-environment happy-dom
import { afterEach, expect, it } from 'vitest';
import { currentLayoutMode } from './useLayoutMode';

afterEach(() => {
  document.body.style.fontSize = '';
  window.dispatchEvent(new Event('resize'));
});

it('reads the body font size again after a resize, not on every call', () => {
  window.innerWidth = 900;
  document.body.style.fontSize = '16px';
  window.dispatchEvent(new Event('resize'));
  expect(currentLayoutMode()).toBe('wide'); // 56 em
  // Without a resize the size read before still counts.
  document.body.style.fontSize = '20px';
  expect(currentLayoutMode()).toBe('wide');
  window.dispatchEvent(new Event('resize'));
  expect(currentLayoutMode()).toBe('narrow'); // 45 em
});
