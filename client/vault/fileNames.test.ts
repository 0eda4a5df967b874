import { describe, expect, it } from 'vitest';
import { downloadNames, saveDialogName, splitFileName, uploadNames } from './fileNames';

describe('name split', () => {
  it.each([
    ['report.final.pdf', { base: 'report.final', extension: '.pdf' }],
    ['scan', { base: 'scan', extension: '.jpeg' }],
    ['advanced_image_picker_IMG1.png', { base: 'IMG1', extension: '.png' }],
    ['.bashrc', { base: '', extension: '.bashrc' }],
  ])('%s', (name, parts) => expect(splitFileName(name)).toEqual(parts));
});

describe('upload names', () => {
  const parts = (names: string[]) => names.map(splitFileName);
  it.each([
    [['scan.pdf', 'scan.pdf'], ['scan0.pdf', 'scan1.pdf']],
    [['scan.pdf'], ['scan.pdf']],
    [['a.txt', 'b.txt', 'a.txt'], ['a0.txt', 'b.txt', 'a2.txt']],
    [['a.txt', 'a.pdf'], ['a0.txt', 'a1.pdf']],
    [['photo'], ['photo.jpeg']],
  ])('%j → %j', (names, expected) => expect(uploadNames(parts(names))).toEqual(expected));
});

describe('download names', () => {
  it.each([
    [['a.pdf', 'b.pdf', 'a.pdf'], ['a(1).pdf', 'b.pdf', 'a(3).pdf']],
    [['a.pdf', 'a.txt'], ['a.pdf', 'a.txt']],
    [['x/y.pdf', 'x/y.pdf'], ['x:y(1).pdf', 'x:y(2).pdf']],
    [['scan'], ['scan.jpeg']],
    [['v1.2/notes', 'a/b'], ['v1.2:notes', 'a:b.jpeg']],
    [['x.pd/f', 'x.pd/f'], ['x(1).pd:f', 'x(2).pd:f']],
  ])('%j → %j', (names, expected) => expect(downloadNames(names)).toEqual(expected));
});

describe('save dialog suggestion', () => {
  it.each([
    ['2026/12/tax.pdf', '2026:12:tax.pdf'],
    ['scan', 'scan.jpeg'],
    ['2026/scan', '2026:scan.jpeg'],
    ['report.final.pdf', 'report.final.pdf'],
    ['', '.jpeg'],
  ])('%j → %j', (name, expected) => expect(saveDialogName(name)).toBe(expected));
});
