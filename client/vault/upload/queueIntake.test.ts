import { describe, expect, it, vi } from 'vitest';
import { appendToQueue, hasBlockedExtension, screenFiles, type QueuedFile } from './queueIntake';
import type { UploadSource } from './uploadSource';

// A source that must not be read: the checks go by name, type and size alone.
const reads = vi.fn(() => Promise.reject(new Error('read')));
const file = (name: string, type = 'application/pdf', size = 3): UploadSource => ({ name, type, size, slice: reads });
let next = 0;
const ids = () => `id-${++next}`;

describe('blocked extensions', () => {
  it.each([
    ['setup.exe', true],
    ['SETUP.EXE', true],
    ['tool.Ps1', true],
    ['run.bat.', true],
    ['x.settingcontent-ms', true],
    ['archive.exe.pdf', false],
    ['notes.json', false],
    ['exe', false],
  ])('%s → %s', (name, blocked) => expect(hasBlockedExtension(name)).toBe(blocked));
});

describe('queue intake', () => {
  it('refuses a whole batch holding a blocked file', () => {
    const result = screenFiles([file('a.png', 'image/png'), file('setup.exe'), file('b.png', 'image/png')], ids);
    expect(result.refused).toBe(true);
    expect(result.kept).toEqual([]);
    expect(reads).not.toHaveBeenCalled();
  });

  it('drops HEIC/HEIF pictures, empty entries and files of 0 bytes, and keeps the rest under fresh ids', () => {
    const result = screenFiles([file('p.heic', 'image/heic'), null, file('q.heif', 'image/heif'), file('empty.txt', 'text/plain', 0), file('r.pdf')], ids);
    expect(result.droppedUnsupported).toBe(true);
    expect(result.droppedEmpty).toEqual(['empty.txt']);
    expect(result.kept.map((f) => [f.name, f.type, f.size])).toEqual([['r.pdf', 'application/pdf', 3]]);
    const [queued] = result.kept;
    expect(queued?.id).toMatch(/^id-/);
    expect(queued?.correlation_id).toBe(queued?.id);
    expect(reads).not.toHaveBeenCalled();
  });

  it('appends to the queue and flags more than 40 files without refusing them', () => {
    const first = appendToQueue([], screenFiles(Array.from({ length: 40 }, (_, i) => file(`f${i}.pdf`)), ids).kept);
    expect(first.overLimit).toBe(false);
    const second = appendToQueue(first.queue, screenFiles([file('one-more.pdf')], ids).kept);
    expect(second.overLimit).toBe(true);
    expect(second.queue).toHaveLength(41);
    expect(second.queue.slice(0, 40)).toEqual(first.queue);
    const queue: QueuedFile[] = [];
    expect(appendToQueue(queue, []).queue).toBe(queue);
  });
});
