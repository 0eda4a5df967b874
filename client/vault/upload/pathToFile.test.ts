import { describe, expect, it, vi } from 'vitest';
import { fileNameFromPath, mediaTypeForName, sourceFromPath } from './pathToFile';

describe('path to file', () => {
  it.each([
    ['C:\\Users\\me\\Desktop\\report.pdf', 'report.pdf'],
    ['/home/ann/My Files/a#1.png', 'a#1.png'],
    ['plain.txt', 'plain.txt'],
  ])('%s is named %s', (path, name) => expect(fileNameFromPath(path)).toBe(name));

  it.each([
    ['report.pdf', 'application/pdf'],
    ['photo.jpg', 'image/png'],
    ['photo.jpeg', 'image/jpeg'],
    ['clip.mov', 'video/quicktime'],
    ['letter.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'],
    ['REPORT.PDF', undefined],
    ['a.constructor', undefined],
    ['noextension', undefined],
  ])('%s has type %s', (name, type) => expect(mediaTypeForName(name)).toBe(type));

  it('takes the table type over the one the host reports, else keeps the host type; slices go to the host file', async () => {
    const slice = vi.fn((start: number, end: number) => Promise.resolve(new Blob([new Uint8Array(end - start)])));
    const open = (path: string) => Promise.resolve({ name: path, size: 4, type: 'application/octet-stream', slice });
    const pdf = await sourceFromPath('C:\\docs\\tax return.pdf', open);
    expect([pdf.name, pdf.type, pdf.size]).toEqual(['tax return.pdf', 'application/pdf', 4]);
    expect(slice).not.toHaveBeenCalled();
    expect((await pdf.slice(1, 3)).size).toBe(2);
    expect(slice).toHaveBeenCalledWith(1, 3);
    const other = await sourceFromPath('/tmp/data.bin', open);
    expect(other.type).toBe('application/octet-stream');
  });
});
