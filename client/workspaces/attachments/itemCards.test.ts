import { describe, expect, it } from 'vitest';
import { cardAction, cardMark, itemDateLine, type CardSituation } from './itemCards';

const older = { date_created: '2026-01-01T10:00:00Z', date_last_updated: '2026-02-01T10:00:00Z' };
const newer = { date_created: '2026-01-01T10:00:00Z', date_last_updated: '2026-03-01T10:00:00Z' };

describe('note and password cards', () => {
  const cases: [string, CardSituation, string, string][] = [
    ['someone else’s copy, none in the vault', { own: false, expired: false, shared: older, vaultCopy: undefined }, 'save', 'save'],
    ['a newer shared copy', { own: false, expired: false, shared: newer, vaultCopy: older }, 'update', 'save'],
    ['an older shared copy', { own: false, expired: false, shared: older, vaultCopy: newer }, 'open', 'saved'],
    ['an equal copy', { own: false, expired: false, shared: older, vaultCopy: older }, 'open', 'saved'],
    ['newer than a vault copy never updated', { own: false, expired: false, shared: newer, vaultCopy: { date_created: '2026-02-15T00:00:00Z' } }, 'update', 'save'],
    ['a shared copy never updated', { own: false, expired: false, shared: { date_created: '2026-04-01T00:00:00Z' }, vaultCopy: older }, 'open', 'saved'],
    ['compared as times, not as texts', { own: false, expired: false, shared: { date_last_updated: '2026-02-01T11:30:00+02:00' }, vaultCopy: { date_last_updated: '2026-02-01T10:00:00Z' } }, 'open', 'saved'],
    ['an own message', { own: true, expired: false, shared: newer, vaultCopy: older }, 'open', 'none'],
    ['an own message without a vault copy', { own: true, expired: false, shared: newer, vaultCopy: undefined }, 'open', 'none'],
    ['an expired copy', { own: false, expired: true, shared: newer, vaultCopy: undefined }, 'none', 'none'],
  ];
  it.each(cases)('%s', (_, situation, action, mark) => {
    expect(cardAction(situation)).toBe(action);
    expect(cardMark(situation)).toBe(mark);
  });

  it.each([
    [{ date_created: '2026-01-05T12:00:00', date_last_updated: '2026-03-09T12:00:00' }, 'Updated: Mar 09, 2026'],
    [{ date_created: '2026-01-05T12:00:00', date_last_updated: null }, 'Created: Jan 05, 2026'],
    [{}, ''],
  ])('dates %j as %j', (dates, line) => {
    expect(itemDateLine(dates)).toBe(line);
  });
});
