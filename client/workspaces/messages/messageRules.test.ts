import { describe, expect, it } from 'vitest';
import type { Message } from '../workspaceRecords';
import { appendToList, dedupeMessages, mergeDelta, replaceInList, splitDelta, updateInList } from './messageRules';

const OPTIMISTIC = '3f2b8c1e-9a4d-4e6f-8b2a-1c3d5e7f9a0b';
const waiting = { status_id: 1, description: 'Waiting for Contents' };
const available = { status_id: 4, description: 'Available' };

function msg(id: string, sent: string, extra: Partial<Message> = {}): Message {
  return { message_id: id, workspace_id: 'w1', content: `text ${id}`, date_sent: sent, date_delivered: sent, ...extra };
}

// Newest first, as the service sends them.
const history = [msg('m3', '2026-12-03T10:00:00.000Z'), msg('m2', '2026-12-02T10:00:00.000Z'), msg('m1', '2026-12-01T10:00:00.000Z')];
const ids = (list: Message[]) => list.map((m) => m.message_id);

describe('appendToList', () => {
  const copy = msg(OPTIMISTIC, '2026-12-04T09:00:00.000Z', { content: 'hello' });
  const withCopy = appendToList(history, copy);
  const confirmed = msg('m4', '2026-12-04T09:00:05.000Z', { optimistic_message_id: OPTIMISTIC, content: 'hello', date_delivered: '2026-12-04T09:00:05Z' });

  it('puts a new message at the front', () => {
    expect(ids(withCopy)).toEqual([OPTIMISTIC, 'm3', 'm2', 'm1']);
  });

  it.each([
    ['the confirmed answer', [confirmed]],
    ['the hub event first, then the confirmed answer', [confirmed, { ...confirmed, content: 'hello' }]],
  ])('%s takes the copy\'s place and keeps its date_sent', (_, arrivals) => {
    const list = arrivals.reduce((acc, record) => appendToList(acc, record, { filesAreDoneUploading: true }), [msg('m9', '2026-12-05T00:00:00.000Z'), ...withCopy]);
    expect(ids(list)).toEqual(['m9', 'm4', 'm3', 'm2', 'm1']);
    expect(list[1].date_sent).toBe(copy.date_sent);
    expect(list[1].date_delivered).toBe('2026-12-04T09:00:05Z');
  });

  it('a confirmation clears the not-delivered flag of the copy', () => {
    const flagged = [{ ...copy, flag: 'not-delivered' }, ...history];
    expect(appendToList(flagged, confirmed)[0].flag).toBeUndefined();
  });

  it('kept attachments take the service ids and become available once uploaded', () => {
    const local = { ...copy, attachments: [{ correlation_id: 'c1', name: 'a.png', status: waiting }, { correlation_id: 'c2', status: waiting }] };
    const answer = { ...confirmed, attachments: [{ correlation_id: 'c1', file_id: 'f1', storage_key: 'k1', status: waiting }] };
    const [beforeUpload] = appendToList([local], answer);
    expect(beforeUpload.attachments).toEqual(local.attachments);
    const [done] = appendToList([local], answer, { filesAreDoneUploading: true });
    expect(done.attachments).toEqual([
      { correlation_id: 'c1', name: 'a.png', file_id: 'f1', storage_key: 'k1', status: available },
      { correlation_id: 'c2', status: waiting },
    ]);
  });
});

describe('replaceInList', () => {
  it('keeps the local flag and the correlation ids by position, and adds the type', () => {
    const local = msg('m2', '2026-12-02T10:00:00.000Z', { flag: 'not-delivered', attachments: [{ correlation_id: 'c1', status: waiting }] });
    const fresh = msg('m2', '2026-12-02T10:00:00.000Z', { attachments: [{ file_id: 'f1', content_type: 'image/png', status: available }] });
    const [replaced] = replaceInList([local], fresh);
    expect(replaced.flag).toBe('not-delivered');
    expect(replaced.attachments).toEqual([{ file_id: 'f1', content_type: 'image/png', type: 'image/png', status: available, correlation_id: 'c1' }]);
  });

  it('leaves the list as it is when the message is not there', () => {
    expect(replaceInList(history, msg('m7', '2026-12-07T00:00:00.000Z'))).toBe(history);
  });
});

describe('updateInList', () => {
  const withFiles = [msg('m1', '2026-12-01T10:00:00.000Z', {
    attachments: [{ file_id: 'f1', status: available }, { note_id: 'n1' }, { password_id: 'p1' }],
  })];

  it.each([
    ['new content without an attachment list keeps them', { content: 'edited' }, 'edited', ['f1', 'n1', 'p1']],
    ['a removed note and password, same text', { content: 'text m1', removed_note_attachment_ids: ['n1'], removed_password_attachment_ids: ['p1'] }, 'text m1', ['f1']],
    ['a removed file listed in the payload too', { content: 'text m1', attachments: [{ file_id: 'f1' }, { note_id: 'n1' }], removed_attachment_ids: ['f1'] }, 'text m1', ['n1']],
  ])('%s', (_, edit, content, kept) => {
    const [updated] = updateInList(withFiles, { workspace_id: 'w1', message_id: 'm1', date_last_updated: '2026-12-05T00:00:00+00:00', ...edit });
    expect(updated.content).toBe(content);
    expect(updated.attachments?.map((a) => a.file_id ?? a.note_id ?? a.password_id)).toEqual(kept);
  });

  it('an echo that changes nothing leaves the entry untouched', () => {
    const echo = { workspace_id: 'w1', message_id: 'm1', content: 'text m1', attachments: withFiles[0].attachments, date_last_updated: 'later' };
    expect(updateInList(withFiles, echo)).toBe(withFiles);
  });

  it('a still-uploading attachment keeps the current status and id until the files are done', () => {
    const list = [msg('m1', '2026-12-01T10:00:00.000Z', { attachments: [{ file_id: 'local-1', status: available }] })];
    const edit = { workspace_id: 'w1', message_id: 'm1', content: 'x', attachments: [{ file_id: 'f9', correlation_id: 'local-1', status: waiting }] };
    expect(updateInList(list, edit)[0].attachments).toEqual([{ file_id: 'local-1', correlation_id: 'local-1', status: available, has_thumbnail: true }]);
    expect(updateInList(list, edit, { filesAreDoneUploading: true })[0].attachments?.[0].file_id).toBe('f9');
  });
});

describe('delta', () => {
  it.each([
    ['only removed messages', [{ ...history[1], date_removed: '2026-12-06T00:00:00Z' }], ['m3', 'm1']],
    ['a message whose attachment is still waiting is neither added nor updated', [
      msg('m5', '2026-12-05T00:00:00.000Z', { attachments: [{ file_id: 'f5', status: waiting }] }),
      { ...history[0], content: 'changed', attachments: [{ file_id: 'f3', status: waiting }] },
    ], ['m3', 'm2', 'm1']],
    ['fresh and changed messages, sorted newest first', [msg('m0', '2026-11-30T00:00:00.000Z'), msg('m5', '2026-12-05T00:00:00.000Z'), { ...history[2], content: 'changed' }], ['m5', 'm3', 'm2', 'm1', 'm0']],
  ])('%s', (_, delta, expected) => {
    const merged = mergeDelta(history, splitDelta(delta));
    expect(ids(merged)).toEqual(expected);
    expect(merged.find((m) => m.message_id === 'm3')?.content).toBe('text m3');
  });

  it('a delivered message takes the place of its local copy', () => {
    const local = [msg(OPTIMISTIC, '2026-12-04T09:00:00.000Z'), ...history];
    const delivered = msg('m4', '2026-12-04T09:00:00.000Z', { optimistic_message_id: OPTIMISTIC });
    expect(ids(mergeDelta(local, splitDelta([delivered])))).toEqual(['m4', 'm3', 'm2', 'm1']);
  });
});

it('dedupeMessages: the last value at the first position', () => {
  const list = [msg('a', '3'), msg('b', '2'), { ...msg('a', '3'), content: 'newer' }];
  expect(dedupeMessages(list).map((m) => [m.message_id, m.content])).toEqual([['a', 'newer'], ['b', 'text b']]);
});
