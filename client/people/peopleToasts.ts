// The people screens' toasts, with their fixed texts.
import { showVaultToast, type ToastStatus } from '../vault/vaultToasts';

const TOAST_MS = 6000;

function toast(title: string, message: string, status: ToastStatus, position: 'top-center' | 'bottom-center'): void {
  showVaultToast({ title, message, status, duration: TOAST_MS, position });
}

export const peopleToasts = {
  invitationSentTo: (name: string) => toast('Invitation Sent', `${name} has been sent your invitation to connect.`, 'success', 'top-center'),
  unableToSendInvitation: () => toast('Unable to Send Invitation', 'An error occured. Please try again.', 'error', 'top-center'),
  invitationLinkCreated: () => toast('Invitation Link Created', 'A new link to your invitation has been created.', 'success', 'bottom-center'),
  alreadyConnected: () => toast('You are already connected with this Member.', 'Unable to send invitation to connected member.', 'error', 'bottom-center'),
  /** `reason`: the service's explanation when it limited the sender. */
  invitationFailed: (reason?: string) =>
    toast('Invitation failed to send.', reason ?? 'There was an a problem sending your invitation.', 'error', 'bottom-center'),
  invitationRevoked: () => toast('Invitation Revoked!', 'An invitation has been revoked', 'success', 'top-center'),
  invitationResent: () => toast('Invitation re-sent!', 'An invitation has been re-sent', 'success', 'top-center'),
};
