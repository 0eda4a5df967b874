import { describe, expect, it } from 'vitest';
import { toQueuedFile } from './queueIntake';
import { browserFileSource } from './uploadSource';
import { canUpload, finalNames, syncFormEntries, tooManyFilesLine, uploadButtonLabel } from './uploadForm';

const queued = (name: string, id: string) => toQueuedFile(browserFileSource(new File(['x'], name, { type: 'application/pdf' })), id);

describe('upload form', () => {
  it('keeps edited entries while the queue changes and splits new names', () => {
    const first = syncFormEntries([], [queued('scan.pdf', 'a'), queued('photo', 'b')]);
    expect(first).toEqual([
      { id: 'a', name: 'scan', extension: '.pdf', description: '' },
      { id: 'b', name: 'photo', extension: '.jpeg', description: '' },
    ]);
    const edited = first.map((e) => (e.id === 'b' ? { ...e, name: 'holiday', description: 'beach' } : e));
    const next = syncFormEntries(edited, [queued('photo', 'b'), queued('c.pdf', 'c')]);
    expect(next.map((e) => [e.id, e.name, e.description])).toEqual([
      ['b', 'holiday', 'beach'],
      ['c', 'c', ''],
    ]);
  });

  it('numbers repeated edited bases by position', () => {
    const entries = syncFormEntries([], [queued('scan.pdf', 'a'), queued('scan.pdf', 'b')]);
    expect(finalNames(entries)).toEqual(['scan0.pdf', 'scan1.pdf']);
  });

  it.each([
    [1, 'Upload File', null, true],
    [2, 'Upload 2 Files', null, true],
    [40, 'Upload 40 Files', null, true],
    [43, 'Upload 43 Files', 'Too many new files. Please remove (3).', false],
  ])('%s files: %s', (count, label, line, enabled) => {
    expect(uploadButtonLabel(count)).toBe(label);
    expect(tooManyFilesLine(count)).toBe(line);
    expect(canUpload(count)).toBe(enabled);
  });
});
