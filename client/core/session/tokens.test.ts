// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { isTokenExpired, TOKEN_KEYS, writeTokenSet } from './tokens';

const ISSUED = new Date('2026-12-15T10:00:00Z');
const after = (ms: number) => new Date(ISSUED.getTime() + ms);

beforeEach(() => localStorage.clear());

describe('token expiry', () => {
  it.each([
    ['age equal to the lifetime', 60_000, false],
    ['a fraction of a second past the lifetime (age truncated)', 60_999, false],
    ['one whole second past the lifetime', 61_000, true],
    ['well within the lifetime', 5_000, false],
    ['a clock set before the issue time', -30_000, false],
  ])('%s → expired %s', (_label, elapsedMs, expired) => {
    writeTokenSet('a', 60, 'r', localStorage, ISSUED);
    expect(isTokenExpired(localStorage, after(elapsedMs))).toBe(expired);
  });

  it('never expires without a refresh token', () => {
    writeTokenSet('a', 60, 'r', localStorage, ISSUED);
    localStorage.removeItem(TOKEN_KEYS.refreshToken);
    expect(isTokenExpired(localStorage, after(3_600_000))).toBe(false);
  });

  it('reads back its own issue-time text to the second', () => {
    writeTokenSet('a', 0, 'r', localStorage, ISSUED);
    expect(isTokenExpired(localStorage, after(999))).toBe(false);
    expect(isTokenExpired(localStorage, after(1000))).toBe(true);
  });

  it('treats an unreadable issue time as expired so the set gets renewed', () => {
    writeTokenSet('a', 60, 'r', localStorage, ISSUED);
    localStorage.setItem(TOKEN_KEYS.issuedAt, 'not a date');
    expect(isTokenExpired(localStorage, after(0))).toBe(true);
  });

  it('writes all four entries together', () => {
    writeTokenSet('access', 3600, 'refresh', localStorage, ISSUED);
    expect(localStorage.getItem('access_token')).toBe('access');
    expect(localStorage.getItem('expires_in')).toBe('3600');
    expect(localStorage.getItem('refresh_token')).toBe('refresh');
    expect(Date.parse(localStorage.getItem('issued_at') ?? '')).toBe(ISSUED.getTime());
  });
});
