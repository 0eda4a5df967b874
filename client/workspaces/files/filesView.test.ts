import { describe, expect, it } from 'vitest';
import { emptyText, listedFiles, searchFiles, shownFiles, vaultSavableFiles, type WorkspaceFile } from './filesView';

const available = { status_id: 4, description: 'Available' };

function file(file_id: string, fields: Partial<WorkspaceFile> = {}): WorkspaceFile {
  return { file_id, name: `${file_id}.pdf`, status: available, content_type: 'application/pdf', ...fields };
}

describe('the files a conversation lists', () => {
  it('keeps available and processing files, newest upload first, and drops the rest', () => {
    const cached: unknown[] = [
      file('old', { date_uploaded: '2026-01-01T00:00:00Z' }),
      file('processing', { status: { description: 'Processing' }, date_uploaded: '2026-03-01T00:00:00Z' }),
      file('waiting', { status: { status_id: 4, description: 'Waiting for Contents' } }),
      file('quarantined', { status: { description: 'Quarantined' } }),
      file('removed', { status: { description: 'Removed' } }),
      file('audio', { name: 'AudioMessage.txt', content_type: 'text/plain;charset=utf-8' }),
      { note_id: 'n1', name: 'Shared note', status: available },
      { password_id: 'p1', name: 'Bank', status: available },
      { file_id: 'note-with-file-id', note_id: 'n2', status: available },
      null,
      'junk',
      file('new', { date_uploaded: '2026-02-01T00:00:00Z' }),
    ];
    expect(listedFiles(cached).map((f) => f.file_id)).toEqual(['processing', 'new', 'old']);
  });

  it('keeps a text file that is only named like an audio message', () => {
    expect(listedFiles([file('t', { name: 'AudioMessage.txt', content_type: 'application/octet-stream' })])).toHaveLength(1);
  });
});

describe('the search over a conversation’s files', () => {
  const files = [
    file('1', { name: 'Tax Return 2025.pdf', description: '' }),
    file('2', { name: 'scan.pdf', description: 'Tax letter from the bank' }),
    file('3', { name: 'Return label.png', description: 'for the shop' }),
  ];
  it.each([
    ['tax', ['1', '2']],
    ['TAX return', ['1']],
    ['  return   tax  ', ['1']],
    ['return shop', ['3']],
    ['bank letter', ['2']],
    ['tax shop', []],
    ['', ['1', '2', '3']],
    ['   ', ['1', '2', '3']],
  ])('"%s" finds %j', (term, ids) => {
    expect(searchFiles(files, term).map((f) => f.file_id)).toEqual(ids);
  });

  it('says why the view is empty', () => {
    expect(emptyText('tax')).toBe('No files match the current search criteria.');
    expect(emptyText(' ')).toBe('Files will appear here as they are uploaded.');
  });
});

describe('the order of the shown files', () => {
  it('is by request date, else upload date, newest first by default, and by the chosen sort otherwise', () => {
    const files = [
      file('a', { name: 'b.pdf', size: 30, date_uploaded: '2026-01-03T00:00:00Z' }),
      file('b', { name: 'a.pdf', size: 10, date_requested: '2026-01-05T00:00:00Z', date_uploaded: '2026-01-01T00:00:00Z' }),
      file('c', { name: 'C.pdf', size: 20, date_uploaded: '2026-01-04T00:00:00Z', date_last_updated: '2026-02-01T00:00:00Z' }),
    ];
    expect(shownFiles(files, '', 'createdDate').map((f) => f.file_id)).toEqual(['b', 'c', 'a']);
    expect(shownFiles(files, '', 'name:asc').map((f) => f.file_id)).toEqual(['b', 'a', 'c']);
    expect(shownFiles(files, '', 'size:desc').map((f) => f.file_id)).toEqual(['a', 'c', 'b']);
    expect(shownFiles(files, '', 'lastModified')[0].file_id).toBe('c');
    expect(shownFiles(files, 'c.pdf', 'name:asc').map((f) => f.file_id)).toEqual(['c']);
  });
});

describe('what "Save attachments to vault" saves', () => {
  it('takes the available files of the message, without audio messages, notes, passwords and files still uploading', () => {
    const attachments = [
      file('pdf'),
      file('3f2b8c1e-8d4a-4c2b-9e1f-0a1b2c3d4e5f'),
      file('processing', { status: { description: 'Processing' } }),
      file('audio', { name: 'AudioMessage.txt', content_type: 'text/plain' }),
      { note_id: 'n1', status: available },
      { password_id: 'p1', status: available },
      file('picture', { content_type: 'image/png' }),
    ];
    expect(vaultSavableFiles(attachments).map((f) => f.file_id)).toEqual(['pdf', 'picture']);
    expect(vaultSavableFiles(undefined)).toEqual([]);
  });
});
