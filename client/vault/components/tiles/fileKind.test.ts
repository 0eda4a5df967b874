import { describe, expect, it } from 'vitest';
import { fileKindOf, tileCaption, type FileKind } from './fileKind';

describe('fileKindOf', () => {
  const cases: [string, Parameters<typeof fileKindOf>[0], FileKind][] = [
    ['quarantined status wins over the type', { content_type: 'application/pdf', status: { status_id: 4, description: 'Quarantined' } }, 'malware'],
    ['"Quarantined" as the type', { content_type: 'Quarantined' }, 'malware'],
    ['no type', {}, 'generic'],
    ['pdf', { content_type: 'application/pdf' }, 'pdf'],
    ['video', { content_type: 'video/webm' }, 'movie'],
    ['quicktime by "mov"', { content_type: 'application/x-mov' }, 'movie'],
    ['a "video/…" type that names an image is still a movie', { content_type: 'video/image' }, 'movie'],
    ['picture', { content_type: 'image/png' }, 'picture'],
    ['photoshop is not a picture', { content_type: 'image/vnd.adobe.photoshop' }, 'generic'],
    ['`type` is read before `content_type`', { type: 'image/jpeg', content_type: 'application/pdf' }, 'picture'],
    ['word', { content_type: 'application/msword' }, 'document'],
    ['docx', { content_type: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document' }, 'document'],
    ['xlsx', { content_type: 'application/xlsx' }, 'spreadsheet'],
    ['pptx', { content_type: 'application/vnd.openxmlformats-officedocument.presentationml.presentation' }, 'presentation'],
    ['zip', { content_type: 'application/x-zip-compressed' }, 'archive'],
    ['anything else', { content_type: 'text/plain' }, 'generic'],
  ];
  it.each(cases)('%s', (_name, file, kind) => {
    expect(fileKindOf(file)).toBe(kind);
  });
});

describe('tileCaption', () => {
  it.each([
    ['a picture has none', { name: 'a.png', content_type: 'image/png' }, null],
    ['a pdf keeps its extension', { name: 'tax.2024.pdf', content_type: 'application/pdf' }, 'tax.2024.pdf'],
    ['a spreadsheet is cut before its last dot', { name: 'budget.2024.xlsx', content_type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }, 'budget.2024'],
    ['a quarantined file too', { name: 'eicar.com.txt', content_type: 'Quarantined' }, 'eicar.com'],
    ['a zip without a dot keeps its name', { name: 'archive', content_type: 'application/zip' }, 'archive'],
  ])('%s', (_name, file, caption) => {
    expect(tileCaption(file)).toBe(caption);
  });
});
