import { describe, expect, it } from 'vitest';
import { shortTimeLabel } from './timeLabel';

// Local times, so the table reads the same in every time zone.
const now = new Date(2026, 5, 17, 15, 30); // Wed Jun 17 2026 3:30 PM

describe('shortTimeLabel', () => {
  it.each([
    ['same day', new Date(2026, 5, 17, 0, 5), '12:05 AM'],
    ['yesterday', new Date(2026, 5, 16, 23, 59), 'Tue 11:59 PM'],
    ['six days ago', new Date(2026, 5, 11, 16, 0), 'Thu 4:00 PM'],
    ['just over a week ago', new Date(2026, 5, 10, 15, 0), 'Jun 10 3:00 PM'],
    ['earlier this year', new Date(2026, 0, 2, 9, 7), 'Jan 2 9:07 AM'],
    ['same day of the previous year', new Date(2025, 5, 17, 15, 30), '6-17-25 3:30 PM'],
    ['late in the future this year', new Date(2026, 11, 1, 8, 0), 'Dec 1 8:00 AM'],
  ])('%s', (_case, time, label) => {
    expect(shortTimeLabel(time.toISOString(), now)).toBe(label);
  });

  it('across new year a week back still names the weekday', () => {
    expect(shortTimeLabel(new Date(2025, 11, 30, 10, 0), new Date(2026, 0, 2, 10, 0))).toBe('Tue 10:00 AM');
  });

  it.each([[undefined], [null], [''], ['not a date']])('%s gives no label', (time) => {
    expect(shortTimeLabel(time, now)).toBe('');
  });
});
