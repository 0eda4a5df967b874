// What the Passwords tab's buttons do to the service and the cached list.
import { onlineManager, type QueryClient } from '@tanstack/react-query';
import { outbox } from '../../core/state/outbox/appOutbox';
import type { Outbox } from '../../core/state/outbox/outbox';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { showVaultToast } from '../vaultToasts';
import type { PasswordService } from './api/passwordService';
import { applyCreatedPasswords, cachedPasswords } from './passwordCache';
import { storedPassword } from './passwordCipher';
import { passwordChange, type PasswordForm, type StoredPlain } from './passwordEdits';
import { withoutDuplicates, type ImportedEntry } from './passwordImport';
import { createdNames } from './passwordList';
import { entriesOf, type PasswordEntry, type PasswordFields } from './passwordRecords';
import { keepNewPassword, keepPasswordChange } from './passwordSync';

const EVENTS = USAGE_EVENTS.vaultPasswords;

function joinCreated(client: QueryClient, created: PasswordEntry[]): void {
  applyCreatedPasswords(client, created);
  void recordUsageEvent(EVENTS.NEW_PASSWORDS_CREATED, createdNames(created));
}

/** The new entry's id (to select): shown at once, online or not, and sent by the outbox. */
export function createPassword(client: QueryClient, form: PasswordForm, box: Outbox = outbox): string {
  const fields: PasswordFields = {
    name: form.name,
    website_url: form.website_url,
    user_name: form.user_name,
    password: storedPassword(form.password),
    password_notes: form.password_notes === '' ? null : form.password_notes,
  };
  return keepNewPassword(client, box, fields);
}

/** Shows the change and hands it to the outbox; false when nothing changed. */
export function saveEditedPassword(client: QueryClient, entry: PasswordEntry, storedPlain: StoredPlain, form: PasswordForm, box: Outbox = outbox): boolean {
  const data = passwordChange(entry, storedPlain, form);
  const passwordId = entry.password_id;
  if (!data || passwordId === undefined || passwordId === null) return false;
  void recordUsageEvent(EVENTS.EDITED_PASSWORD_SAVED, String(passwordId));
  keepPasswordChange(client, box, entry, data, !onlineManager.isOnline());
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
