import { describe, expect, it } from 'vitest';
import type { VaultFolder, VaultList } from './vaultRecords';
import { shareVaultList } from './vaultSharing';

function list(): VaultList {
  return [
    { category_id: 'f1', name: 'Taxes', file_count: 3, files: ['a', 'b', 'c'].map((id) => ({ file_id: id, name: `${id}.pdf`, status: { status_id: 4, description: 'Available' } })) },
    { category_id: 'f2', name: 'Medical', file_count: 0, files: [] },
  ];
}

const json = (value: unknown): VaultList => JSON.parse(JSON.stringify(value)) as VaultList;

describe('sharing the vault list', () => {
  it('an equal list fetched again keeps the old objects', () => {
    const previous = list();
    expect(shareVaultList(previous, json(previous))).toBe(previous);
  });

  it('a changed file is new; its neighbours, the other folders and equal records stay', () => {
    const previous = list();
    const next = json(previous);
    next[0].files[1].name = 'renamed.pdf';
    const shared = shareVaultList(previous, next) as VaultList;
    expect(shared).not.toBe(previous);
    expect(shared[1]).toBe(previous[1]);
    expect(shared[0].files[0]).toBe(previous[0].files[0]);
    expect(shared[0].files[2]).toBe(previous[0].files[2]);
    expect(shared[0].files[1]).toEqual(next[0].files[1]);
    expect(shared[0].files[1].status).toBe(previous[0].files[1].status);
  });

  it('files added at the front or removed keep the others; a reordered list keeps its folders', () => {
    const previous = list();
    const added = json(previous);
    added[0].files.unshift({ file_id: 'new' });
    const withNew = shareVaultList(previous, added) as VaultList;
    expect(withNew[0].files.slice(1)).toEqual(previous[0].files);
    withNew[0].files.slice(1).forEach((f, i) => expect(f).toBe(previous[0].files[i]));

    const removed = json(previous);
    removed[0].files.splice(0, 1);
    (shareVaultList(previous, removed) as VaultList)[0].files.forEach((f, i) => expect(f).toBe(previous[0].files[i + 1]));

    const reordered = [...json(previous)].reverse();
    const sorted = shareVaultList(previous, reordered) as VaultFolder[];
    expect(sorted[0]).toBe(previous[1]);
    expect(sorted[1]).toBe(previous[0]);
  });

  it('a changed folder field makes a new folder with the old files', () => {
    const previous = list();
    const next = json(previous);
    next[0].name = 'Taxes 2026';
    const shared = shareVaultList(previous, next) as VaultList;
    expect(shared[0]).not.toBe(previous[0]);
    expect(shared[0].name).toBe('Taxes 2026');
    expect(shared[0].files).toBe(previous[0].files);
  });
});
