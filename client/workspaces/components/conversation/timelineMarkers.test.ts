import dayjs from 'dayjs';
import { describe, expect, it } from 'vitest';
import type { Message } from '../../workspaceRecords';
import { dayLabel, daySeparators, firstUnreadIndex } from './timelineMarkers';

const ME = '1';
const OTHER = '2';
// Local times: the day boundaries are the user's own.
const NOW = new Date(2026, 5, 17, 15, 0);
const at = (month: number, day: number, hour = 12, minute = 0): string => new Date(2026, month, day, hour, minute).toISOString();

const message = (id: string, sent: string | undefined, from = OTHER, fields: Partial<Message> = {}): Message => ({
  message_id: id,
  workspace_id: 'w',
  date_sent: sent,
  date_delivered: sent,
  sent_by: { user_id: from, first_name: from === ME ? 'Me' : 'Other' },
  ...fields,
});

describe('daySeparators', () => {
  it('labels the first message and each one that starts another local day', () => {
    const oldestFirst = [
      message('a', new Date(2025, 11, 31, 23, 59).toISOString()),
      message('b', new Date(2026, 0, 1, 0, 1).toISOString()),
      message('c', at(5, 10, 9)),
      message('d', at(5, 10, 23, 59)),
      message('e', at(5, 16, 0, 0)),
      message('f', at(5, 16, 20)),
      message('g', at(5, 17, 0, 5)),
    ];
    expect([...daySeparators(oldestFirst, NOW)]).toEqual([
      [0, 'December 31, 2025'],
      [1, 'Thursday, January 1'],
      [2, 'Wednesday, June 10'],
      [4, 'Yesterday'],
      [6, 'Today'],
    ]);
  });

  it('passes over messages without a readable time without starting a day', () => {
    const oldestFirst = [message('a', at(5, 15)), message('b', undefined, OTHER, { date_delivered: undefined }), message('c', 'not a date'), message('d', at(5, 15, 18))];
    expect([...daySeparators(oldestFirst, NOW)]).toEqual([[0, 'Monday']]);
  });

  it('goes by the time sent, which orders the timeline', () => {
    const late = message('a', at(5, 16, 23, 59), OTHER, { date_delivered: at(5, 17, 0, 1) });
    expect([...daySeparators([late, message('b', at(5, 17, 8))], NOW)]).toEqual([[0, 'Yesterday'], [1, 'Today']]);
  });
});

it.each<[string, Date, string]>([
  ['today', new Date(2026, 5, 17, 0, 0), 'Today'],
  ['yesterday late', new Date(2026, 5, 16, 23, 59), 'Yesterday'],
  ['six days ago', new Date(2026, 5, 11), 'Thursday'],
  ['a week ago', new Date(2026, 5, 10), 'Wednesday, June 10'],
  ['last year', new Date(2025, 5, 17), 'June 17, 2025'],
])('dayLabel: %s', (_case, day, label) => {
  expect(dayLabel(dayjs(day), NOW)).toBe(label);
});

describe('firstUnreadIndex', () => {
  // The service's order, newest first; the timeline shows them oldest first.
  const newestFirst = [
    message('m6', at(5, 17, 14)),
    message('m5', at(5, 17, 13)),
    message('m4', at(5, 17, 12), ME),
    message('m3', at(5, 17, 11)),
    message('m2', at(5, 17, 10)),
    message('m1', at(5, 17, 9)),
  ];
  const oldestFirst = [...newestFirst].reverse();

  it.each<[string, string | undefined | null, number | undefined]>([
    ['after the marker, past the own reply that followed it', 'm1', 4],
    ['right after the marker', 'm4', 4],
    ['everything read', 'm6', undefined],
    ['no marker', null, undefined],
    ['a marker that is no longer in the list', 'gone', undefined],
  ])('%s', (_case, bookmark, expected) => {
    expect(firstUnreadIndex(oldestFirst, newestFirst, bookmark, ME)).toBe(expected);
  });

  it('nothing unread when the own message is the newest after the marker', () => {
    const list = [message('m3', at(5, 17, 11), ME), message('m2', at(5, 17, 10)), message('m1', at(5, 17, 9))];
    expect(firstUnreadIndex([...list].reverse(), list, 'm1', ME)).toBeUndefined();
  });

  it('skips the service’s notices and messages the timeline hides, and finds a hidden marker', () => {
    const list = [
      message('m4', at(5, 17, 12)),
      message('m3', at(5, 17, 11), OTHER, { attachments: [{ file_id: 'f', status: { status_id: 1, description: 'Waiting for Contents' } }] }),
      message('m2', at(5, 17, 10), OTHER, { system_generated: true }),
      message('m1', at(5, 17, 9), OTHER, { system_generated: true }),
    ];
    // The timeline shows neither the marker's notice (m1) nor the message still waiting for its file (m3).
    const shown = [list[2], list[0]] as Message[];
    expect(firstUnreadIndex(shown, list, 'm1', ME)).toBe(1);
  });
});
