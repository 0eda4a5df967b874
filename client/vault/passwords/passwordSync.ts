// Entries created or changed while offline: shown "Pending" in the cached list, kept in local storage
// per user until the service has confirmed them (a restart before the network returns loses nothing),
// and sent when the client is online again: the creates first, then the updates.
import { hashKey, onlineManager, type QueryClient } from '@tanstack/react-query';
import { pendingRecords } from '../../core/state/pendingRecords';
import { queryKeys } from '../../core/state/queryKeys';
import { registerReconnectSync } from '../../core/state/reconnectSync';
import { useAppStore } from '../../core/state/store/appStore';
import { myUserProfileQuery, ownUserId } from '../../identity/api/myUserProfileQuery';
import { isClientMadeId } from '../fileIds';
import { sameId } from '../vaultRecords';
import type { PasswordCreation, PasswordService, PasswordUpdate } from './api/passwordService';
import { addLocalPasswords, cachedPasswords, updatePasswords } from './passwordCache';
import { addPasswords, replacePassword } from './passwordList';
import { entriesOf, PENDING, type PasswordEntry, type PasswordFields } from './passwordRecords';

const stored = pendingRecords<PasswordEntry>('passwords');

type Id = PasswordEntry['password_id'];

function fieldsOf(entry: PasswordEntry): PasswordFields {
  return {
    name: entry.name ?? '',
    website_url: entry.website_url ?? '',
    user_name: entry.user_name ?? '',
    password: entry.password ?? null,
    password_notes: entry.password_notes ?? null,
  };
}

export interface SyncPlan {
  creates: PasswordEntry[];
  updates: PasswordEntry[];
}

/** Entries with a client-made id are created (with a null id); pending ones with a service id updated. */
export function syncPlan(pending: readonly PasswordEntry[]): SyncPlan {
  return {
    creates: pending.filter((entry) => isClientMadeId(entry.password_id)),
    updates: pending.filter((entry) => !isClientMadeId(entry.password_id) && entry.status === PENDING),
  };
}

export const creationOf = (entry: PasswordEntry): PasswordCreation => ({ ...fieldsOf(entry), password_id: null });

export const updateOf = (entry: PasswordEntry): PasswordUpdate => ({ passwordId: entry.password_id as string | number, data: fieldsOf(entry) });

/** Pending entries over a list from the service: updates replace their entry, creates lead. */
export function withPendingEntries(list: readonly PasswordEntry[], pending: readonly PasswordEntry[]): PasswordEntry[] {
  const { creates, updates } = syncPlan(pending);
  const updated = updates.reduce((result, entry) => replacePassword(result, entry.password_id, entry), [...list]);
  return addPasswords(updated, creates);
}

function withoutIds(list: readonly PasswordEntry[], ids: readonly Id[]): PasswordEntry[] {
  return list.filter((entry) => !ids.some((id) => sameId(id, entry.password_id)));
}

/** The signed-in user's id, from the cached profile or, failing that, a fetch of it. */
async function ownerId(client: QueryClient): Promise<string | undefined> {
  const cached = ownUserId(client);
  if (cached !== undefined) return cached;
  const profile = await client.ensureQueryData(myUserProfileQuery).catch(() => undefined);
  return profile?.user_id === undefined || profile.user_id === null ? undefined : String(profile.user_id);
}

/** What waits to be sent: the kept entries, with the cached ones (the newer) over them. */
export function pendingPasswords(client: QueryClient, userId: string | undefined): PasswordEntry[] {
  const cached = (cachedPasswords(client) ?? []).filter((entry) => entry.status === PENDING);
  const kept = userId === undefined ? [] : stored.load(userId);
  return [...cached, ...withoutIds(kept, cached.map((entry) => entry.password_id))];
}

/** Shows an entry changed offline at once and keeps it until the service has it. */
export async function keepPendingPassword(client: QueryClient, entry: PasswordEntry): Promise<void> {
  if (isClientMadeId(entry.password_id)) addLocalPasswords(client, [entry]);
  else updatePasswords(client, (list) => replacePassword(list, entry.password_id, entry));
  const userId = await ownerId(client);
  if (userId !== undefined) stored.keep(userId, [entry, ...withoutIds(stored.load(userId), [entry.password_id])]);
}

export async function forgetPendingPasswords(client: QueryClient, ids: readonly Id[]): Promise<void> {
  const userId = await ownerId(client);
  if (userId !== undefined) stored.keep(userId, withoutIds(stored.load(userId), ids));
}

/** The list a fetch puts into the cache: the service's, with what still waits to be sent over it. */
export async function withPendingFromStorage(client: QueryClient, list: readonly PasswordEntry[]): Promise<PasswordEntry[]> {
  return withPendingEntries(list, pendingPasswords(client, await ownerId(client)));
}

async function sendPending(client: QueryClient, service: PasswordService): Promise<void> {
  const userId = await ownerId(client);
  const { creates, updates } = syncPlan(pendingPasswords(client, userId));
  if (creates.length) {
    const created = entriesOf(await service.createPasswords(creates.map(creationOf)));
    const sentIds = creates.map((entry) => entry.password_id);
    client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), (list) => addPasswords(withoutIds(list ?? [], sentIds), created));
    const store = useAppStore.getState();
    const selected = sentIds.findIndex((id) => sameId(id, store.selectedPasswordId));
    const now = created.length === creates.length ? created[selected] : undefined;
    if (now?.password_id !== undefined && now.password_id !== null) store.setSelectedPasswordId(String(now.password_id));
    await forgetPendingPasswords(client, sentIds);
  }
  if (updates.length) {
    const answers = entriesOf(await Promise.all(updates.map((entry) => service.updatePassword(updateOf(entry)))));
    const sentIds = updates.map((entry) => entry.password_id);
    // An answer without the entry still drops the mark: the service has the change.
    updatePasswords(client, (list) =>
      list.map((entry) => {
        if (!sentIds.some((id) => sameId(id, entry.password_id))) return entry;
        const answer = answers.find((a) => sameId(a.password_id, entry.password_id));
        if (answer) return answer;
        const { status: _, ...rest } = entry;
        return rest;
      }),
    );
    await forgetPendingPasswords(client, sentIds);
  }
}

let running: Promise<void> = Promise.resolve();
const profileHash = hashKey(queryKeys.getMyUserProfile());

/** Runs one sync after any that is under way, so that no entry is sent twice. A failure leaves the rest pending. */
export function syncPendingPasswords(client: QueryClient, service: PasswordService): Promise<void> {
  running = running.then(() => sendPending(client, service)).catch(() => undefined);
  return running;
}

/**
 * Sends what waits when the network returns (the shell debounces that) and once when a user's profile
 * arrives while online: a start that finds a session and every sign-in.
 */
export function startPasswordSync(client: QueryClient, service: PasswordService): () => void {
  const stopReconnect = registerReconnectSync(() => syncPendingPasswords(client, service));
  let lastUser: string | undefined;
  const stopProfile = client.getQueryCache().subscribe((event) => {
    if (event.type !== 'updated' || event.query.queryHash !== profileHash) return;
    const userId = ownUserId(client);
    if (userId === undefined || userId === lastUser) return;
    lastUser = userId;
    if (onlineManager.isOnline()) void syncPendingPasswords(client, service);
  });
  return () => {
    stopReconnect();
    stopProfile();
  };
}
