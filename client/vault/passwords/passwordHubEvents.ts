// The password store's real-time events; each patches the cached list. An announced entry may be
// one this client created and still shows as "Pending" (the event can come before the create's
// answer): it takes that entry's place, and changes still waiting in the outbox stay shown over it.
import type { QueryClient } from '@tanstack/react-query';
import { outbox } from '../../core/state/outbox/appOutbox';
import type { Outbox } from '../../core/state/outbox/outbox';
import { applyRemovedPassword, updatePasswords } from './passwordCache';
import { replacePassword } from './passwordList';
import { entriesOf, isPasswordEntry } from './passwordRecords';
import { followStoredPasswords, mergeStoredPasswords, PASSWORD_KIND, withPendingEntries } from './passwordSync';

export function passwordHubHandlers(client: QueryClient, box: Outbox = outbox): Record<string, (payload: unknown) => void> {
  const waiting = () => box.entries(PASSWORD_KIND);
  return {
    'password-created': (payload) => {
      const stored = entriesOf(payload);
      updatePasswords(client, (list) => mergeStoredPasswords(list, stored, waiting(), 'front'));
      followStoredPasswords(stored);
    },
    'password-updated': (payload) => {
      if (!isPasswordEntry(payload) || payload.password_id === undefined || payload.password_id === null) return;
      const id = String(payload.password_id);
      updatePasswords(client, (list) => withPendingEntries(replacePassword(list, id, payload), waiting().filter((entry) => entry.recordId === id)));
    },
    'password-deleted': (payload) => {
      if (isPasswordEntry(payload) && payload.password_id !== undefined) applyRemovedPassword(client, payload.password_id);
    },
  };
}
