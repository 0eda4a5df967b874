import { notifications } from '@mantine/notifications';

export type ToastStatus = 'info' | 'success' | 'warning' | 'error';

const COLORS: Record<ToastStatus, string> = { info: 'blue', success: 'green', warning: 'yellow', error: 'red' };

export interface VaultToast {
  title?: string;
  message?: string;
  status: ToastStatus;
  duration: number;
  closable?: boolean;
  position?: 'top-center' | 'bottom-center' | 'top-right';
  onClick?: () => void;
}

export function showVaultToast({ title, message, status, duration, closable = false, position, onClick }: VaultToast): void {
  notifications.show({
    ...(title === undefined ? {} : { title }),
    message: message ?? '',
    color: COLORS[status],
    autoClose: duration,
    withCloseButton: closable,
    ...(position ? { position } : {}),
    ...(onClick ? { onClick, style: { cursor: 'pointer' } } : {}),
  });
}

export const VAULT_TEXTS = {
  threatTitle: 'Potential Threat Blocked by Real Time Threat Protection',
  threatMessage:
    'Potentially corrupted file(s) blocked by upload. We suggest permanently removing the file(s) from your computer for security.',
  blockedExtension: 'Attachment type not allowed for security reasons',
  heicTitle: 'Unsupported Files Removed',
  heicMessage: 'HEIC file type not supported',
  emptyFilesTitle: 'Empty Files Removed',
  emptyFilesMessage: (names: string[]) => `Files of 0 bytes cannot be uploaded: ${names.join(', ')}.`,
  unreadableFilesTitle: 'Files Not Added',
  unreadableFilesMessage: (names: string[]) => `These files could not be read: ${names.join(', ')}.`,
  uploadFailed: 'An error occured uploading your files. Please try again.',
  vaultLimitTitle: 'Unable to Create Files.',
  vaultLimitMessage: 'Vault storage limit has been exceeded.',
  fileLimitTitle: 'File Size Limit Exceeded.',
  fileLimitMessage: 'File size is greater than the allowed limit.',
} as const;
