// What a click on a shared note or password card does to the vault: save it under the same id,
// overwrite the vault's older copy, save a new copy, or open the vault's item.
import type { QueryClient } from '@tanstack/react-query';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { noteService } from '../../vault/notes/api/noteService';
import { putNotesAtFront, replaceNote } from '../../vault/notes/noteCache';
import { passwordService } from '../../vault/passwords/api/passwordService';
import { applyCreatedPasswords, applyUpdatedPassword } from '../../vault/passwords/passwordCache';
import { entriesOf, type PasswordFields } from '../../vault/passwords/passwordRecords';
import { showVaultToast } from '../../vault/vaultToasts';
import type { MessageAttachment } from '../workspaceRecords';
import { itemId, itemKind, type ItemKind } from './itemCards';
import { useSavedCopies } from './savedCopies';

export const NOTES_TAB = 1;
export const PASSWORDS_TAB = 2;

/** Shows the item in its vault tab; `navigate` goes to "/vault". */
export function openInVault(kind: ItemKind, id: string, navigate: (path: string) => void): void {
  const store = useAppStore.getState();
  if (kind === 'note') {
    store.setVaultTabIndex(NOTES_TAB);
    store.setSelectedNoteId(id);
  } else {
    store.setVaultTabIndex(PASSWORDS_TAB);
    store.setSelectedPasswordId(id);
  }
  navigate('/vault');
}

function passwordFields(attachment: MessageAttachment, name: string): PasswordFields {
  const field = (key: string) => (typeof attachment[key] === 'string' ? (attachment[key]) : '');
  const notes = attachment.password_notes;
  return {
    name,
    website_url: field('website_url'),
    user_name: field('user_name'),
    password: typeof attachment.password === 'string' ? attachment.password : null,
    password_notes: typeof notes === 'string' ? notes : null,
  };
}

function savedToast(kind: ItemKind, id: string, navigate: (path: string) => void): void {
  showVaultToast({
    title: kind === 'note' ? 'Note Saved to Vault' : 'Password Saved to Vault',
    message: kind === 'note' ? 'Tap to view note' : 'Tap to view password',
    status: 'success',
    duration: 6000,
    closable: true,
    onClick: () => openInVault(kind, id, navigate),
  });
}

function failedToast(): void {
  showVaultToast({ message: 'An unexpected error has occurred. Please contact TALVO for assistance.', status: 'error', duration: 6000, closable: true });
}

export type SaveMode = 'same-id' | 'overwrite' | 'new-copy';

/**
 * Saves the shared copy into the vault: asking for its own id when the vault has none (the copy is
 * then linked to it), over the vault's older copy `vaultId`, or as "{name} (Copy)" under a new id.
 * Resolves false (the user is told) on failure.
 */
export async function saveSharedItem(
  client: QueryClient,
  attachment: MessageAttachment,
  mode: SaveMode,
  navigate: (path: string) => void,
  vaultId?: string,
): Promise<boolean> {
  const kind = itemKind(attachment);
  const sharedId = itemId(attachment);
  if (kind === undefined || sharedId === undefined) return false;
  const id = mode === 'overwrite' && vaultId !== undefined ? vaultId : sharedId;
  const name = attachment.name ?? '';
  const content = typeof attachment.content === 'string' ? attachment.content : null;
  try {
    let savedId = id;
    if (kind === 'note') {
      if (mode === 'overwrite') {
        const note = await noteService.syncNote({ note_id: id, content, name });
        replaceNote(client, [id], note);
        void recordUsageEvent(USAGE_EVENTS.vaultNotes.SAVED_SHARED_NOTE_TO_VAULT_OVERWRITE, `note_id: ${id}`);
      } else {
        const note = await noteService.createNote(mode === 'same-id' ? { note_id: id, content, name } : { content, name: `${name} (Copy)` });
        putNotesAtFront(client, [note]);
        savedId = String(note.note_id ?? id);
        if (mode === 'same-id') useSavedCopies.getState().link(kind, sharedId, savedId);
        void recordUsageEvent(USAGE_EVENTS.vaultNotes.SAVED_SHARED_NOTE_TO_VAULT, `note_id: ${savedId}`);
      }
    } else if (mode === 'overwrite') {
      const entry = await passwordService.updatePassword({ passwordId: id, data: passwordFields(attachment, name) });
      applyUpdatedPassword(client, entry);
      void recordUsageEvent(USAGE_EVENTS.vaultPasswords.SAVED_SHARED_PASSWORD_TO_VAULT_OVERWRITE, `password_id: ${id}`);
    } else {
      const fields = passwordFields(attachment, mode === 'same-id' ? name : `${name} (Copy)`);
      const created = entriesOf(await passwordService.createPasswords([mode === 'same-id' ? { ...fields, password_id: id } : fields]));
      applyCreatedPasswords(client, created);
      savedId = String(created[0]?.password_id ?? id);
      if (mode === 'same-id') useSavedCopies.getState().link(kind, sharedId, savedId);
      void recordUsageEvent(USAGE_EVENTS.vaultPasswords.SAVED_SHARED_PASSWORD_TO_VAULT, `password_id: ${savedId}`);
    }
    savedToast(kind, savedId, navigate);
    return true;
  } catch {
    failedToast();
    return false;
  }
}
