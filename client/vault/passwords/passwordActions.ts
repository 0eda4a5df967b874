// What the Passwords tab's buttons do to the service and the cached list.
import { onlineManager, type QueryClient } from '@tanstack/react-query';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isClientMadeId, newClientId } from '../fileIds';
import { showVaultToast } from '../vaultToasts';
import type { PasswordService } from './api/passwordService';
import { applyCreatedPasswords, applyUpdatedPassword, cachedPasswords, updatePasswords } from './passwordCache';
import { storedPassword } from './passwordCipher';
import { passwordChange, type PasswordForm, type StoredPlain } from './passwordEdits';
import { withoutDuplicates, type ImportedEntry } from './passwordImport';
import { createdNames, replacePassword } from './passwordList';
import { entriesOf, PENDING, type PasswordEntry, type PasswordFields } from './passwordRecords';
import { keepPendingPassword } from './passwordSync';

const EVENTS = USAGE_EVENTS.vaultPasswords;

function joinCreated(client: QueryClient, created: PasswordEntry[]): void {
  applyCreatedPasswords(client, created);
  void recordUsageEvent(EVENTS.NEW_PASSWORDS_CREATED, createdNames(created));
}

/** The created entry's id (to select), or null when the service made none; rejects when the call fails. */
export async function createPassword(client: QueryClient, service: PasswordService, form: PasswordForm): Promise<string | null> {
  const fields: PasswordFields = {
    name: form.name,
    website_url: form.website_url,
    user_name: form.user_name,
    password: storedPassword(form.password),
    password_notes: form.password_notes === '' ? null : form.password_notes,
  };
  if (!onlineManager.isOnline()) {
    const entry: PasswordEntry = { ...fields, password_id: newClientId(), status: PENDING };
    await keepPendingPassword(client, entry);
    return String(entry.password_id);
  }
  const created = entriesOf(await service.createPasswords([fields]));
  const first = created[0];
  if (!first || first.password_id === undefined || first.password_id === null) return null;
  joinCreated(client, created);
  return String(first.password_id);
}

/** Sends the change (or keeps it pending while offline); false when nothing changed. */
export async function saveEditedPassword(
  client: QueryClient,
  service: PasswordService,
  entry: PasswordEntry,
  storedPlain: StoredPlain,
  form: PasswordForm,
): Promise<boolean> {
  const data = passwordChange(entry, storedPlain, form);
  const passwordId = entry.password_id;
  if (!data || passwordId === undefined || passwordId === null) return false;
  void recordUsageEvent(EVENTS.EDITED_PASSWORD_SAVED, String(passwordId));
  // An entry the service does not have yet goes with its create, changed.
  if (!onlineManager.isOnline() || isClientMadeId(passwordId)) {
    await keepPendingPassword(client, { ...entry, ...data, status: PENDING });
    return true;
  }
  updatePasswords(client, (list) => replacePassword(list, passwordId, { password_id: passwordId, ...data }));
  applyUpdatedPassword(client, await service.updatePassword({ passwordId, data }));
  return true;
}

/** Sends the rows not named like an existing entry in one call; the duplicates are named in a warning. */
export async function importPasswords(client: QueryClient, service: PasswordService, rows: readonly ImportedEntry[]): Promise<void> {
  const existing = new Set((cachedPasswords(client) ?? []).map((entry) => entry.name ?? ''));
  const { kept, duplicates } = withoutDuplicates(rows, existing);
  if (duplicates.length) {
    showVaultToast({
      title: 'Duplicate passwords ignored.',
      message: `The following passwords are duplicates and are being ignored: ${duplicates.join(', ')}`,
      status: 'warning',
      duration: 6000,
      closable: true,
    });
  }
  if (!kept.length) return;
  const created = entriesOf(await service.createPasswords(kept.map((row) => ({ ...row, password: storedPassword(row.password) }))));
  joinCreated(client, created);
  showVaultToast({
    title: 'Passwords uploaded!',
    message: 'Your passwords have been successfully uploaded to TALVO.',
    status: 'success',
    duration: 6000,
    closable: true,
  });
}

export async function onboardPasswords(client: QueryClient, service: PasswordService): Promise<void> {
  joinCreated(client, entriesOf(await service.onboardPasswords()));
}
