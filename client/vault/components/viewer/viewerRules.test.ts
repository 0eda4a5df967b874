import { describe, expect, it } from 'vitest';
import { detailsChange } from './fileDetails';
import { actionsDisabled, downloadPercent, indexAfterDelete, stripWindow, viewerKeyAction } from './viewerRules';

describe('indexAfterDelete', () => {
  it.each([
    ['the only file closes the viewer', 1, 0, null],
    ['a middle file shows the next (same index)', 3, 1, 1],
    ['the first file shows the next', 3, 0, 0],
    ['the last file shows the one before', 3, 2, 1],
  ])('%s', (_name, count, index, next) => {
    expect(indexAfterDelete(count, index)).toBe(next);
  });
});

describe('downloadPercent', () => {
  it.each([
    [0, 1000, 0],
    [4, 1000, 0],
    [5, 1000, 1],
    [999, 1000, 100],
    [1000, 1000, 100],
    [10, 0, 100],
  ])('%d of %d is %d', (progress, total, percent) => {
    expect(downloadPercent(progress, total)).toBe(percent);
  });
});

describe('actionsDisabled', () => {
  const available = { file_id: '12', status: { status_id: 4, description: 'Available' } };
  const off = { enabled: false, count: 0 };
  it.each([
    ['an available file', available, off, false],
    ['a file still uploading', { ...available, file_id: '0b7e4a52-2c1e-4f8a-9a3d-5c6b7d8e9f01' }, off, true],
    ['a file being processed', { file_id: '12', status: { status_id: 2, description: 'Processing' } }, off, true],
    ['selection mode with nothing picked', available, { enabled: true, count: 0 }, true],
    ['selection mode with a pick', undefined, { enabled: true, count: 2 }, false],
  ])('%s', (_name, file, selection, disabled) => {
    expect(actionsDisabled(file, selection)).toBe(disabled);
  });
});

describe('stripWindow', () => {
  it('centres the current slide and leaves the ends empty', () => {
    expect(stripWindow(5, 0)).toEqual([null, 0, 1]);
    expect(stripWindow(5, 2)).toEqual([1, 2, 3]);
    expect(stripWindow(2, 1)).toEqual([0, 1, null]);
  });
});

describe('detailsChange', () => {
  const file = { file_id: '9', name: 'report.final.pdf', description: 'old' };
  it.each([
    ['an untouched form sends the record as it was', { base: 'report.final', description: '', descriptionTouched: false },
      { name: 'report.final.pdf', description: 'old', nameChanged: false, descriptionTouched: false }],
    ['a new base keeps the extension', { base: 'taxes', description: 'old', descriptionTouched: false },
      { name: 'taxes.pdf', description: 'old', nameChanged: true, descriptionTouched: false }],
    ['an emptied name falls back to the old base', { base: '  ', description: '', descriptionTouched: true },
      { name: 'report.final.pdf', description: '', nameChanged: false, descriptionTouched: true }],
  ])('%s', (_name, edit, change) => {
    expect(detailsChange(file, edit)).toEqual(change);
  });

  it('a name without a dot is not renamed by a description edit', () => {
    const change = detailsChange({ file_id: '1', name: 'README' }, { base: 'README', description: 'notes', descriptionTouched: true });
    expect(change).toMatchObject({ name: 'README', nameChanged: false });
  });

  it('the picker prefix is dropped from the base like the upload form drops it', () => {
    expect(detailsChange({ file_id: '1', name: 'advanced_image_picker_cat.png' }, { base: 'cat', description: '', descriptionTouched: false }).name).toBe('cat.png');
  });
});

describe('viewer keys', () => {
  const state = { blocked: false, narrow: false, count: 3, index: 1 };
  it.each([
    ['Escape', state, 'close'],
    ['ArrowLeft', state, 'previous'],
    ['ArrowRight', state, 'next'],
    ['ArrowLeft', { ...state, index: 0 }, null],
    ['ArrowRight', { ...state, index: 2 }, null],
    ['ArrowRight', { ...state, count: 1, index: 0 }, null],
    ['ArrowRight', { ...state, narrow: true }, null],
    ['Escape', { ...state, narrow: true }, 'close'],
    ['Escape', { ...state, blocked: true }, null],
    ['ArrowRight', { ...state, blocked: true }, null],
    ['Enter', state, null],
  ] as const)('%s with %j → %s', (key, keyState, action) => expect(viewerKeyAction(key, keyState)).toBe(action));
});
