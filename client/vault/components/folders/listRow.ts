// The second line of a file's list row.
import dayjs from 'dayjs';
import { isClientMadeId } from '../../fileIds';
import type { VaultFile } from '../../vaultRecords';

/** "MMM D,  YYYY": the list rows' date, with two blanks before the year. */
export function formatListDate(timestamp: string | undefined): string {
  if (!timestamp) return '';
  const date = dayjs(timestamp);
  return date.isValid() ? date.format('MMM D,  YYYY') : '';
}

export function listRowSecondLine(file: VaultFile, { uploading }: { uploading: boolean }): string {
  if (uploading) return 'Uploading...';
  if (isClientMadeId(file.file_id)) return 'Pending';
  if (file.date_last_updated) return `Modified: ${formatListDate(file.date_last_updated)}`;
  return `Created: ${formatListDate(file.date_uploaded || file.date_requested)}`;
}
