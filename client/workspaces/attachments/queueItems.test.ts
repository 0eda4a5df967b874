import { describe, expect, it } from 'vitest';
import type { QueuedFile } from '../../vault/upload/queueIntake';
import { attachmentsLocked, queueProblems, removeQueueItem, type QueueItem, type StoredFileItem } from './queueItems';

const MiB = 1048576;
const computer = (id: string, size = 10, name = `${id}.pdf`): QueuedFile => ({
  id,
  correlation_id: id,
  name,
  type: 'application/pdf',
  size,
  source: { name, size, type: 'application/pdf', slice: () => Promise.resolve(new Blob()) },
});
const vault = (id: string, fileId: string, size = 10): StoredFileItem => ({ id, correlation_id: id, file_id: fileId, name: `${fileId}.png`, type: 'image/png', size, isVaultFile: true });
const note = (noteId: string): QueueItem => ({ note_id: noteId, name: `note ${noteId}` });
const password = (passwordId: string): QueueItem => ({ password_id: passwordId, name: `password ${passwordId}` });

describe('removeQueueItem', () => {
  it.each<[string, QueueItem[], number, string[]]>([
    ['a computer file by its id', [computer('a'), computer('b')], 0, ['b']],
    ['a vault file by its queue id', [vault('q1', 'v1'), vault('q2', 'v2')], 1, ['q1']],
    ['a note by its note id', [computer('a'), note('n1'), note('n2')], 1, ['a', 'n2']],
    ['a password by its password id', [password('p1'), password('p2'), computer('a')], 0, ['p2', 'a']],
  ])('removes %s', (_, queue, index, left) => {
    const removed = queue[index];
    if (!removed) throw new Error('fixture');
    const remaining = removeQueueItem(queue, removed).map((item) => String(('id' in item && item.id) || ('note_id' in item && item.note_id) || ('password_id' in item && item.password_id)));
    expect(remaining).toEqual(left);
  });

  it('drops a note queued with the id of a removed file', () => {
    const file = vault('q1', 'shared-7');
    expect(removeQueueItem([file, note('shared-7'), note('n2')], file)).toEqual([note('n2')]);
  });
});

describe('queueProblems', () => {
  it('names each file over the size limit, compared in MiB rounded to two decimals', () => {
    const queue = [computer('a', 10 * MiB + 5000, 'just.pdf'), computer('b', 10 * MiB + 6000, 'over.pdf'), vault('q', 'big', 11 * MiB)];
    expect(queueProblems(queue, '10')).toEqual(["'over.pdf' exceeds the file size limit of 10 MB.", "'big.png' exceeds the file size limit of 10 MB."]);
  });

  it('counts new items beyond 40 but not vault files', () => {
    const many = Array.from({ length: 43 }, (_, i) => computer(`c${i}`));
    const withVault = [...Array.from({ length: 40 }, (_, i) => computer(`c${i}`)), ...Array.from({ length: 5 }, (_, i) => vault(`q${i}`, `v${i}`))];
    expect(queueProblems(many, '100')).toEqual(['Too many new files. Please remove (3).']);
    expect(queueProblems(withVault, '100')).toEqual([]);
  });

  it('enforces no size when the limit is not a number', () => {
    expect(queueProblems([computer('a', 900 * MiB)], undefined)).toEqual([]);
  });
});

describe('attachmentsLocked', () => {
  it.each<[string, QueueItem[], string, boolean]>([
    ['files only', [computer('a'), vault('q', 'v')], '', false],
    ['a note', [note('n')], '', true],
    ['a password', [password('p')], '', true],
    ['an audio message', [], 'data:audio/mpeg;base64,AA', true],
  ])('%s', (_, queue, audio, locked) => {
    expect(attachmentsLocked(queue, audio)).toBe(locked);
  });
});
