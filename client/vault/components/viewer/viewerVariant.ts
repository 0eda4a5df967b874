// What a viewer of files kept outside the vault (a conversation's) does differently from the
// vault's own: what it records and its own actions. Where it reads from is `FileReadsContext`.
import type { ReactNode } from 'react';
import type { VaultFile } from '../../vaultRecords';
import type { DetailsChange } from './fileDetails';
import type { FreshAddress } from './saveToDisk';

export interface ViewerVariant {
  freshAddress: FreshAddress;
  /** Recorded with "file_id: {id}" for each file that becomes the current one. */
  viewedEvent: string;
  /** The user may edit the file's details and delete it. */
  ownsFile: (file: VaultFile) => boolean;
  saveDetails: (file: VaultFile, change: DetailsChange) => void;
  deleteFile: (file: VaultFile) => void;
  /** Takes the place of "Change Vault Folder": its label, and its dialog over the files. */
  folderAction: { label: string; dialog: (files: VaultFile[], onClose: () => void) => ReactNode };
  /** "Share in TALVO" is offered (while online). */
  offersShare: boolean;
  share: (files: VaultFile[]) => void;
}
