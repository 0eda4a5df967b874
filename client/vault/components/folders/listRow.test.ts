import { describe, expect, it } from 'vitest';
import type { VaultFile } from '../../vaultRecords';
import { listRowSecondLine } from './listRow';

const optimistic = '0b7e4a52-2c1e-4f8a-9a3d-5c6b7d8e9f01';

describe('listRowSecondLine', () => {
  const cases: [string, VaultFile, boolean, string][] = [
    ['a running transfer', { file_id: optimistic, date_uploaded: '2026-03-04T10:00:00' }, true, 'Uploading...'],
    ['a client-made id without a transfer', { file_id: optimistic }, false, 'Pending'],
    ['an edited file', { file_id: '17', date_uploaded: '2026-01-02T10:00:00', date_last_updated: '2026-03-04T10:00:00' }, false, 'Modified: Mar 4,  2026'],
    ['date_updated alone is not shown as a change', { file_id: '17', date_uploaded: '2026-01-02T10:00:00', date_updated: '2026-03-04T10:00:00' }, false, 'Created: Jan 2,  2026'],
    ['not yet arrived: the request date', { file_id: '17', date_requested: '2026-12-25T10:00:00' }, false, 'Created: Dec 25,  2026'],
  ];
  it.each(cases)('%s', (_name, file, uploading, line) => {
    expect(listRowSecondLine(file, { uploading })).toBe(line);
  });
});
