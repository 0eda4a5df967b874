// The membership screens' toasts, with their fixed texts.
import { failureText } from '../../core/http/httpClient';
import { showVaultToast } from '../../vault/vaultToasts';

const TOAST_MS = 6000;

export const memberToasts = {
  requestsSent: () =>
    showVaultToast({ title: 'Group Request(s) Sent', message: 'Currently Pending Approval', status: 'success', duration: TOAST_MS, position: 'top-center' }),
  /** The service's reason for a 400, else the unexpected-error text. */
  unableToAdd: (failure: unknown) =>
    showVaultToast({ title: 'Unable to Add', message: failureText(failure), status: 'error', duration: TOAST_MS, position: 'top-center' }),
  leftGroup: (name: string) =>
    showVaultToast({ message: `Success. You are no longer a member of ${name}`, status: 'success', duration: TOAST_MS, position: 'top-center' }),
  groupDeleted: (name: string) =>
    showVaultToast({ message: `${name} has been successfully deleted.`, status: 'success', duration: TOAST_MS, position: 'top-center' }),
  /** A refused accept, decline, removal, leave or deletion: the lists stay as they were (or come back). */
  failed: (failure: unknown) => showVaultToast({ message: failureText(failure), status: 'error', duration: TOAST_MS, position: 'top-center' }),
};
