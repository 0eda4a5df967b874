import { describe, expect, it } from 'vitest';
import { fileFromPath, fileNameFromPath, mediaTypeForName } from './pathToFile';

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

  it('takes the table type over the one the read reports, else keeps the read type', async () => {
    const read = (path: string) => Promise.resolve(new File(['%PDF'], path, { type: 'application/octet-stream' }));
    const pdf = await fileFromPath('C:\\docs\\tax return.pdf', read);
    expect([pdf.name, pdf.type, pdf.size]).toEqual(['tax return.pdf', 'application/pdf', 4]);
    const other = await fileFromPath('/tmp/data.bin', read);
    expect(other.type).toBe('application/octet-stream');
  });
});
