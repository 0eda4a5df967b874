// What a secure link is made of: the files entries, the usage event, the recipient list and the link.
import { isValidNumber } from '../../identity/phoneNumber/phoneNumbers';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import type { SecureLinkFile } from '../../core/state/store/peopleSlices';

/** One entry of the share request's `files`. */
export type SharedFileEntry = { file_id: string; workspace_id: string } | { file_id: string; user_id: string };

function workspaceOf(file: SecureLinkFile): string | null {
  return file.workspace_id === undefined || file.workspace_id === null || file.workspace_id === '' ? null : String(file.workspace_id);
}

/** A file of a workspace names its workspace; any other is the user's own vault file. */
export function sharedFileEntries(files: readonly SecureLinkFile[], ownUserId: string): SharedFileEntry[] {
  return files.map((file) => {
    const workspaceId = workspaceOf(file);
    return workspaceId ? { file_id: String(file.file_id), workspace_id: workspaceId } : { file_id: String(file.file_id), user_id: ownUserId };
  });
}

/** The usage event recorded when a link is requested. */
export function secureLinkEvent(files: readonly SecureLinkFile[]): { action: string; value: string } {
  const action = files.some((file) => workspaceOf(file) !== null)
    ? USAGE_EVENTS.workspaces.WORKSPACE_FILE_VIEWER_SECURE_LINK_CREATED
    : USAGE_EVENTS.vaultFiles.VAULT_FILE_VIEWER_SECURE_LINK_CREATED;
  return { action, value: `file_ids: ${files.map((file) => String(file.file_id)).join(', ')}` };
}

/** The list with the number appended; an invalid or empty number leaves it as it is. */
export function addRecipient(recipients: readonly string[], e164: string): readonly string[] {
  return isValidNumber(e164) ? [...recipients, e164] : recipients;
}

export function removeRecipient(recipients: readonly string[], index: number): readonly string[] {
  return recipients.filter((_, i) => i !== index);
}

/** The portal base, a slash and the link id. */
export function secureLinkUrl(portalUrl: string, linkId: string): string {
  return `${portalUrl}/${linkId}`;
}
