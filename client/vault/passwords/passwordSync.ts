// Password entries in the outbox: creates (under the client-made `password_id` the service pairs, so
// a retry makes no second entry), updates and deletes, shown in the cached list until the service
// has them, and what an answer, a refusal or a change made on another device does to the list.
import type { QueryClient } from '@tanstack/react-query';
import type { NewChange, OutboxEntry } from '../../core/state/outbox/journal';
import type { Outbox, OutboxKind, Sent } from '../../core/state/outbox/outbox';
import { entriesOver, idsOf, placeStored } from '../../core/state/outbox/storedRecords';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isClientMadeId, newClientId } from '../fileIds';
import { sameId } from '../vaultRecords';
import { showVaultToast } from '../vaultToasts';
import type { PasswordService } from './api/passwordService';
import { addLocalPasswords, cachedPasswords, updatePasswords } from './passwordCache';
import { addPasswords, createdNames, findPassword, passwordTitle, removePassword, replacePassword } from './passwordList';
import { entriesOf, isPasswordEntry, passwordNames, PENDING, type PasswordEntry, type PasswordFields } from './passwordRecords';

export const PASSWORD_KIND = 'password';

const FIELD_NAMES = ['name', 'website_url', 'user_name', 'password', 'password_notes'] as const;

export function fieldsOf(entry: PasswordEntry): PasswordFields {
  return {
    name: entry.name ?? '',
    website_url: entry.website_url ?? '',
    user_name: entry.user_name ?? '',
    password: entry.password ?? null,
    password_notes: entry.password_notes ?? null,
  };
}

/**
 * The list with the waiting changes over it: creates lead (unless the service's entry stored from
 * one is listed already), updates show their fields as "Pending", deletes are gone.
 */
export function withPendingEntries(list: readonly PasswordEntry[], entries: readonly OutboxEntry[]): PasswordEntry[] {
  let result = [...list];
  const created: PasswordEntry[] = [];
  for (const entry of entriesOver(list, entries, passwordNames)) {
    if (entry.action === 'delete') result = removePassword(result, entry.recordId);
    else if (entry.action === 'create') created.push({ ...(entry.fields as Partial<PasswordFields>), password_id: entry.recordId, status: PENDING });
    else {
      const current = findPassword(result, entry.recordId) ?? findPassword(created, entry.recordId);
      const changed = { ...current, ...(entry.fields as Partial<PasswordFields>), password_id: entry.recordId, status: PENDING } as PasswordEntry;
      if (findPassword(result, entry.recordId)) result = replacePassword(result, entry.recordId, changed);
      else if (current) created.splice(created.indexOf(current), 1, changed);
    }
  }
  return addPasswords(result, created);
}

/**
 * The service's entries (announced by the hub, or a create's or an update's answer) in the list:
 * each in the place of its own entry and of the "Pending" one shown under its client-made id, with
 * what still waits for either id shown over it.
 */
export function mergeStoredPasswords(list: readonly PasswordEntry[], stored: readonly PasswordEntry[], entries: readonly OutboxEntry[], where: 'front' | 'inPlace'): PasswordEntry[] {
  const ids = idsOf(stored, passwordNames);
  return withPendingEntries(placeStored(list, stored, passwordNames, where), entries.filter((entry) => ids.has(entry.recordId)));
}

/** A selected entry shown under its client-made id stays selected under the service's. */
export function followStoredPasswords(stored: readonly PasswordEntry[]): void {
  const store = useAppStore.getState();
  const entry = stored.find((each) => each.client_id !== undefined && sameId(store.selectedPasswordId, each.client_id));
  if (entry?.password_id !== undefined && entry.password_id !== null) store.setSelectedPasswordId(String(entry.password_id));
}

const toast = (title: string, message: string) => showVaultToast({ title, message, status: 'warning', duration: 10000, closable: true });

/** What an earlier version kept in local storage: entries with a client-made id are creates, the others updates. */
export function legacyPasswordChanges(records: unknown[]): NewChange[] {
  return records.filter(isPasswordEntry).flatMap((entry): NewChange[] => {
    if (entry.password_id === undefined || entry.password_id === null) return [];
    const recordId = String(entry.password_id);
    const action = isClientMadeId(recordId) ? 'create' : 'update';
    return [{ kind: PASSWORD_KIND, recordId, action, fields: { ...fieldsOf(entry) }, base: entry.date_last_updated, label: passwordTitle(entry) }];
  });
}

/** An update matches the service's entry when every field it changes already holds its value there. */
function alreadyApplied(entry: OutboxEntry, record: PasswordEntry): boolean {
  return FIELD_NAMES.every((field) => !(field in entry.fields) || (entry.fields[field] ?? null) === (record[field] ?? null));
}

export function passwordKind(client: QueryClient, service: PasswordService, box: Outbox): OutboxKind {
  /** The service's answer in its entry's place; changes still waiting for it stay shown over it. */
  const showAnswer = (answer: PasswordEntry) => updatePasswords(client, (list) => mergeStoredPasswords(list, [answer], box.entries(PASSWORD_KIND), 'inPlace'));

  /** The offline edit becomes an entry of its own, so that nothing typed is lost. */
  const keepAsNewEntry = (entry: OutboxEntry, base: PasswordEntry | undefined) => {
    const fields = { ...(base ? fieldsOf(base) : {}), ...entry.fields };
    const recordId = newClientId();
    box.enqueue({ kind: PASSWORD_KIND, recordId, action: 'create', fields, label: entry.label });
    addLocalPasswords(client, [{ ...(fields as PasswordFields), password_id: recordId, status: PENDING }]);
  };

  return {
    kind: PASSWORD_KIND,
    legacy: { key: 'passwords', changes: legacyPasswordChanges },
    resendKeepsFirst: true,

    async send(entry): Promise<Sent> {
      if (entry.action === 'create') {
        const [created] = entriesOf(await service.createPasswords([{ ...(entry.fields as PasswordFields), password_id: entry.recordId }]));
        if (!created || created.password_id === undefined || created.password_id === null) throw new Error('The service answered no entry');
        return { recordId: String(created.password_id), record: created };
      }
      if (entry.action === 'update') return { record: await service.updatePassword({ passwordId: entry.recordId, data: entry.fields }) };
      await service.deletePassword(entry.recordId);
      return {};
    },

    confirmed(entry, { record }) {
      if (!isPasswordEntry(record) || entry.action === 'delete') return;
      if (entry.action !== 'create') {
        showAnswer(record);
        return;
      }
      // The answer names the entry it was created from even where the service's record does not.
      const answer = { ...record, client_id: record.client_id ?? entry.recordId };
      showAnswer(answer);
      followStoredPasswords([answer]);
      // Recorded for an entry saved while online; a replay of what waited offline records nothing.
      if (!entry.verify) void recordUsageEvent(USAGE_EVENTS.vaultPasswords.NEW_PASSWORDS_CREATED, createdNames([record]));
    },

    gone(entry) {
      if (entry.action !== 'update') return;
      const shown = findPassword(cachedPasswords(client), entry.recordId);
      updatePasswords(client, (list) => removePassword(list, entry.recordId));
      keepAsNewEntry(entry, shown);
      toast('Password Deleted Elsewhere', `“${entry.label}” was deleted on another device. Your changes are kept as a new entry.`);
    },

    refused(entry, failure) {
      const message = (failure as { response?: { data?: { message?: unknown } } }).response?.data?.message;
      const reason = typeof message === 'string' ? ` ${message}` : '';
      // The service keeps its version of a stored entry: the list shows it again.
      if (entry.action !== 'create') void client.invalidateQueries({ queryKey: ['getPasswords'], refetchType: 'all' });
      if (entry.action === 'delete') toast('Password Not Deleted', `“${entry.label}” could not be deleted.${reason}`);
      else toast('Password Not Saved', `“${entry.label}” could not be saved.${reason}`);
    },

    async current() {
      const list = entriesOf(await service.getPasswords());
      return new Map(list.map((entry) => [String(entry.password_id), entry]));
    },

    compare(entry, record) {
      const stored = record as PasswordEntry;
      if (entry.base === undefined || (stored.date_last_updated ?? null) === (entry.base ?? null)) return 'send';
      return entry.action === 'update' && alreadyApplied(entry, stored) ? 'done' : 'conflict';
    },

    conflict(entry, record) {
      const stored = record as PasswordEntry;
      const shown = findPassword(cachedPasswords(client), entry.recordId);
      showAnswer(stored);
      if (entry.action === 'delete') {
        toast('Password Not Deleted', `“${entry.label}” was changed on another device since, so it was not deleted.`);
        if (!shown) addLocalPasswords(client, [stored]);
        return;
      }
      keepAsNewEntry(entry, shown ?? stored);
      toast('Password Changed Elsewhere', `“${entry.label}” was changed on another device. It shows that version; your offline changes are kept as a new entry.`);
    },

    restore(entries) {
      addLocalPasswords(client, []);
      updatePasswords(client, (list) => withPendingEntries(list, entries));
    },
  };
}

/** The create of an entry typed in the form: shown at once, sent by the outbox. */
export function keepNewPassword(client: QueryClient, box: Outbox, fields: PasswordFields): string {
  const recordId = newClientId();
  const entry: PasswordEntry = { ...fields, password_id: recordId, status: PENDING };
  box.enqueue({ kind: PASSWORD_KIND, recordId, action: 'create', fields: { ...fields }, label: passwordTitle(entry) });
  addLocalPasswords(client, [entry]);
  return recordId;
}

/** An edit: shown at once (marked "Pending" while offline), sent by the outbox, or merged into a create still waiting. */
export function keepPasswordChange(client: QueryClient, box: Outbox, entry: PasswordEntry, data: PasswordFields, offline: boolean): void {
  const recordId = box.idOf(PASSWORD_KIND, String(entry.password_id));
  const changed: PasswordEntry = { ...entry, ...data, password_id: recordId, ...(offline ? { status: PENDING } : {}) };
  updatePasswords(client, (list) => replacePassword(list, entry.password_id, changed));
  box.enqueue({ kind: PASSWORD_KIND, recordId, action: 'update', fields: { ...data }, base: entry.date_last_updated, label: passwordTitle(changed) });
}

/** A delete: gone from the list at once; an entry the service never had is only forgotten. */
export function keepPasswordDelete(client: QueryClient, box: Outbox, passwordId: string): void {
  const entry = findPassword(cachedPasswords(client), passwordId);
  updatePasswords(client, (list) => removePassword(list, passwordId));
  const recordId = box.idOf(PASSWORD_KIND, passwordId);
  if (isClientMadeId(recordId) && !box.hasUnsent(PASSWORD_KIND, recordId)) return;
  box.enqueue({ kind: PASSWORD_KIND, recordId, action: 'delete', fields: {}, base: entry?.date_last_updated, label: entry ? passwordTitle(entry) : 'Password' });
}
