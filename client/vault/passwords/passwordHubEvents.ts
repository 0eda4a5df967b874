// The password store's real-time events; each patches the cached list.
import type { QueryClient } from '@tanstack/react-query';
import { applyCreatedPasswords, applyRemovedPassword, applyUpdatedPassword } from './passwordCache';
import { entriesOf, isPasswordEntry } from './passwordRecords';

export function passwordHubHandlers(client: QueryClient): Record<string, (payload: unknown) => void> {
  return {
    'password-created': (payload) => applyCreatedPasswords(client, entriesOf(payload)),
    'password-updated': (payload) => {
      if (isPasswordEntry(payload) && payload.password_id !== undefined) applyUpdatedPassword(client, payload);
    },
    'password-deleted': (payload) => {
      if (isPasswordEntry(payload) && payload.password_id !== undefined) applyRemovedPassword(client, payload.password_id);
    },
  };
}
