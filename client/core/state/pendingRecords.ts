// Records changed while offline, kept in local storage per user until the service confirms them,
// so that closing the application before the network returns loses nothing.

export interface PendingRecords<T> {
  load(userId: string): T[];
  keep(userId: string, records: T[]): void;
}

const storageKey = (kind: string, userId: string): string => `pending-${kind}:${userId}`;

/** `kind` names the storage entry, e.g. "passwords"; a corrupt entry loads as []; keeping [] removes it. */
export function pendingRecords<T>(kind: string): PendingRecords<T> {
  return {
    load(userId) {
      const text = localStorage.getItem(storageKey(kind, userId));
      if (text === null) return [];
      try {
        const value: unknown = JSON.parse(text);
        return Array.isArray(value) ? (value as T[]) : [];
      } catch {
        return [];
      }
    },
    keep(userId, records) {
      const key = storageKey(kind, userId);
      if (records.length === 0) localStorage.removeItem(key);
      else localStorage.setItem(key, JSON.stringify(records));
    },
  };
}
