import { describe, expect, it } from 'vitest';
import { hasBlockedExtension, intakeFiles, type QueuedFile } from './queueIntake';

const file = (name: string, type = 'application/pdf', size = 3) => new File([new Uint8Array(size)], name, { type });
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
    const queue: QueuedFile[] = [];
    const result = intakeFiles(queue, [file('a.png', 'image/png'), file('setup.exe'), file('b.png', 'image/png')], ids);
    expect(result.refused).toBe(true);
    expect(result.queue).toBe(queue);
  });

  it('drops HEIC/HEIF pictures, empty entries and files of 0 bytes, and queues the rest under fresh ids', () => {
    const result = intakeFiles([], [file('p.heic', 'image/heic'), null, file('q.heif', 'image/heif'), file('empty.txt', 'text/plain', 0), file('r.pdf')], ids);
    expect(result.droppedUnsupported).toBe(true);
    expect(result.droppedEmpty).toEqual(['empty.txt']);
    expect(result.queue.map((f) => [f.name, f.type, f.size])).toEqual([['r.pdf', 'application/pdf', 3]]);
    const [queued] = result.queue;
    expect(queued?.id).toMatch(/^id-/);
    expect(queued?.correlation_id).toBe(queued?.id);
  });

  it('appends to the queue and flags more than 40 files without refusing them', () => {
    const first = intakeFiles([], Array.from({ length: 40 }, (_, i) => file(`f${i}.pdf`)), ids);
    expect(first.overLimit).toBe(false);
    const second = intakeFiles(first.queue, [file('one-more.pdf')], ids);
    expect(second.overLimit).toBe(true);
    expect(second.queue).toHaveLength(41);
    expect(second.queue.slice(0, 40)).toEqual(first.queue);
  });
});
